#include "standins/dataserver/PostgresHelpers.h"

#include "standins/dataserver/StatementLimits.h"

#include <QSqlDatabase>
#include <QSqlDriver>

#include <libpq-fe.h>
#include <poll.h>

#include <cstring>

PGconn *pgHandle(const QSqlDatabase &db)
{
    const QVariant v = db.driver()->handle();
    // The driver registers the handle under the struct's name.
    if (!v.isValid() || (qstrcmp(v.typeName(), "PGconn*") != 0 && qstrcmp(v.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn *const *>(v.constData());
}

bool pgConnected(PGconn *pg)
{
    return PQstatus(pg) == CONNECTION_OK;
}

bool pgAlive(PGconn *pg)
{
    if (PQstatus(pg) != CONNECTION_OK)
        return false;
    pollfd p{PQsocket(pg), POLLIN, 0};
    if (::poll(&p, 1, 0) > 0 && PQconsumeInput(pg) == 0)
        return false;
    return PQstatus(pg) == CONNECTION_OK;
}

void pgRollBack(PGconn *pg)
{
    if (PQstatus(pg) == CONNECTION_OK && PQtransactionStatus(pg) != PQTRANS_IDLE)
        PQclear(PQexec(pg, "ROLLBACK"));
}

void pgCommit(PGconn *pg)
{
    // Past the deadline the COMMIT is not sent: a rollback is a sure answer, a COMMIT whose answer does
    // not come is not.
    if (PgWatch::fired() || RequestDeadline::passed()) {
        pgRollBack(pg);
        throw DatabaseError(QStringLiteral("o prazo do pedido passou antes do COMMIT"),
                            DatabaseError::Kind::Unavailable);
    }
    // libpq itself, to read the command's tag.
    PGresult *r = PQexec(pg, "COMMIT");
    const bool ok = r && PQresultStatus(r) == PGRES_COMMAND_OK && std::strcmp(PQcmdStatus(r), "COMMIT") == 0;
    if (ok) {
        PQclear(r);
        return;
    }
    const char *state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    const QString text = QString::fromUtf8(PQerrorMessage(pg)).trimmed();
    const QString code = QString::fromLatin1(state ? state : "");
    PQclear(r);
    using Kind = DatabaseError::Kind;
    Kind kind = Kind::Unavailable;
    if (!r || PQstatus(pg) != CONNECTION_OK || PgWatch::fired())
        kind = Kind::Uncertain; // sent, its answer lost
    else if (state)
        kind = DatabaseError::ofPgState(code); // refused: rolled back (deferred checks, disk full)
    pgRollBack(pg);
    throw DatabaseError(text.isEmpty() ? QStringLiteral("COMMIT falhou") : text, kind, code);
}

void pgDeallocate(PGconn *pg, const QList<QByteArray> &names)
{
    for (const QByteArray &name : names)
        PQclear(PQexec(pg, ("DEALLOCATE " + name).constData()));
}

DatabaseError::Kind pgFailureKind(PGconn *pg, const QString &code, bool committing)
{
    using Kind = DatabaseError::Kind;
    if (PgWatch::fired() || PQstatus(pg) != CONNECTION_OK)
        return committing ? Kind::Uncertain : Kind::Unavailable;
    return DatabaseError::ofPgState(code);
}
