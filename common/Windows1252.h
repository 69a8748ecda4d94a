#pragma once

#include <QByteArray>
#include <QString>

// The Windows-1252 code page (the system's ANSI code page on Portuguese Windows), in our own table: Qt's
// converters reach it only through ICU, which not every Qt build carries. Characters the code page lacks
// become "?", as the system's own conversion does.
QByteArray toWindows1252(const QString &text);
QString fromWindows1252(const QByteArray &bytes);
