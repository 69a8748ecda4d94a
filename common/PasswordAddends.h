#pragma once

#include <QList>
#include <QString>

// Per-position addends of CodificaSenha: a deployment constant shared with whatever writes the operators'
// passwords. The client's settings file may replace the built-in default; position i uses addend
// (i - 1) mod count.
namespace PasswordAddends {
QList<int> defaults();
QList<int> current();
void set(const QList<int> &addends);
// "7,3,11,5,13,2" form used in settings files; false when any value is not 1..255 or the list is empty.
bool parse(const QString &text, QList<int> &addends);
QString format(const QList<int> &addends);
} // namespace PasswordAddends
