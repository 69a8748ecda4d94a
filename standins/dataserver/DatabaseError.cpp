#include "standins/dataserver/DatabaseError.h"

#include <QSqlError>

#include <sqlite3.h>

DatabaseError::Kind DatabaseError::ofPgState(const QString &sqlstate)
{
    if (sqlstate == QLatin1String("53100"))
        return Kind::DiskFull;
    // Connection exceptions, a transaction the server rolled back on its own (serialization, deadlock),
    // insufficient resources, shutdown and cannot-connect-now, system and internal errors.
    for (const char *className : {"08", "40", "53", "57P", "58", "XX"})
        if (sqlstate.startsWith(QLatin1String(className)))
            return Kind::Unavailable;
    return Kind::Statement;
}

DatabaseError::Kind DatabaseError::ofSqliteCode(int code, bool committing)
{
    switch (code & 0xff) {
    case SQLITE_FULL:
        return Kind::DiskFull;
    case SQLITE_IOERR:
        // A write of the commit that failed half-way may still be found by the next recovery.
        return committing ? Kind::Uncertain : Kind::Unavailable;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_READONLY:
    case SQLITE_CORRUPT:
    case SQLITE_CANTOPEN:
    case SQLITE_PROTOCOL:
    case SQLITE_NOTADB:
        return Kind::Unavailable;
    default:
        return Kind::Statement;
    }
}

QString DatabaseError::textOf(const QSqlError &error)
{
    QString text = error.databaseText().trimmed();
    // SQLite's text for "no error": the driver refused the statement itself (several statements in one).
    if (text.isEmpty() || text == QLatin1String(sqlite3_errstr(SQLITE_OK)))
        text = error.driverText().trimmed();
    if (text.isEmpty())
        text = QStringLiteral("erro desconhecido do banco de dados");
    return text;
}
