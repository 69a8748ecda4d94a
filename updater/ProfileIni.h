#pragma once

#include <QString>

// Reads one string of a Windows INI file the way the system's profile functions do: section and key names
// ignore case, blanks around names and values are dropped, a value in matching quotes loses them, lines that
// start with ";" are comments and the first occurrence wins. A missing file, section or key gives "".
// Every section of the name is read, a header's "]" may be missing, and only LF ends a line (a CR is a blank
// at a line's end). The text is decoded by common/TextFile; files past 1 MiB are read up to there.
QString LerIni(const QString &path, const QString &key, const QString &section);
