#pragma once

#include <QString>

// The professionals' import file: one professional a line, no header, fields separated by ";":
// code;name;council number. Its text and lines come from common/TextFile. Widget-free so the parsing is
// tested on its own.

struct ProfessionalLine
{
    QString code; // digits only
    QString name; // first 40 characters
    QString crm;  // first 20 characters
};

// Splits one line: each field up to the next ";", blanks around it removed; the third ends at the next ";" or
// the line's end; missing fields are empty.
ProfessionalLine splitProfessionalLine(const QString &line);
