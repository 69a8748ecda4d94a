#pragma once

#include <QString>

// Reads one string of a Windows INI file. A line means what it means to the profile functions and to the
// client's IniFile: section and key names ignore case, blanks around names and values are dropped, a value in
// matching quotes loses them, lines that start with ";" are comments and the first occurrence wins. Unlike
// IniFile, every section of the name is read, a header's "]" may be missing, and only LF ends a line (a CR is
// a blank at a line's end): docs/design.md says why. A missing file, section or key gives "". The text is
// decoded by common/TextFile; a file past 1 MiB is read up to there.
QString LerIni(const QString &path, const QString &key, const QString &section);
