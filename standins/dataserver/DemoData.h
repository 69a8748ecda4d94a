#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>

// Demo rows of a new database: companies, operators, cards, dependents, professionals, procedures and
// authorizations of the last months. Logins and card numbers are listed in docs/dataserver.md.
namespace DemoData {
// Luhn (mod 10) check digit of a run of decimal digits.
QChar digitoLuhn(const QString &digitos);
// Holder card number: prefix (6) + franchise (2) + via (1) + holder code (6) + check digit.
QString cartaoTitular(const QString &prefixo, const QString &franquia, const QString &via,
                      const QString &codigo);
void semeia(QSqlDatabase &db, const QString &prefixo, const QDate &hoje);
} // namespace DemoData
