#pragma once

#include <QString>

// Reads one string of a Windows INI file the way the system's profile functions do: section and key names
// ignore case, blanks around names and values are dropped, a value in matching quotes loses them, lines that
// start with ";" are comments and the first occurrence wins. A missing file, section or key gives "".
// The file may be UTF-16 or UTF-8 (with or without a byte-order mark) or, failing that, Windows-1252.
QString LerIni(const QString &arquivo, const QString &chave, const QString &secao);
