#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The professionals' import file: one professional a line, no header, fields separated by ";":
// code;name;council number. Widget-free so the parsing is tested on its own.

// The file's text: UTF-8 when the bytes are valid UTF-8 (a leading byte-order mark dropped), else
// Windows-1252, the code page of the clinics' older machines.
QString decodeTextFile(const QByteArray &bytes);

// The lines as a text file reader gives them: ended by CR LF, LF or CR; a last line without an end counts,
// the empty text after a final line end does not.
QStringList fileLines(const QString &text);

struct DoctorLine
{
    QString code; // digits only
    QString name; // first 40 characters
    QString crm;  // first 20 characters
};

// Splits one line: each field up to the next ";", blanks around it removed; the third ends at the next ";" or
// the line's end; missing fields are empty.
DoctorLine splitDoctorLine(const QString &line);
