#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>

// Demo rows of a new database: companies, operators, cards, dependents, professionals, procedures and
// authorizations of the last months. Logins and card numbers are listed in docs/dataserver.md.
namespace DemoData {
// Luhn (mod 10) check digit of a run of decimal digits.
QChar luhnDigit(const QString &digits);
// Holder card number: prefix (6) + franchise (2) + via (1) + holder code (6) + check digit.
QString holderCard(const QString &prefix, const QString &franchise, const QString &via, const QString &code);
void seed(QSqlDatabase &db, const QString &prefix, const QDate &today);
} // namespace DemoData
