#pragma once

#include "standins/dataserver/DatabaseError.h"

#include <QByteArray>
#include <QList>

struct pg_conn;
class QSqlDatabase;

// PostgreSQL under Qt's driver, through libpq where the driver does not reach.

// The driver's connection; null for another driver.
pg_conn *pgHandle(const QSqlDatabase &db);
// The connection is up as far as libpq knows.
bool pgConnected(pg_conn *pg);
// A kept connection the server closed while it was idle (a restart, an administrator) is seen before use.
bool pgAlive(pg_conn *pg);

// Rolls back the transaction open on the session, if any: a command may have opened one, and it must not
// leak into the next request.
void pgRollBack(pg_conn *pg);
// Commits the session's transaction, reading COMMIT's answer (a transaction that had failed answers
// "ROLLBACK"); past the request's deadline it rolls back instead. A failure rolls back and throws:
// Uncertain when the COMMIT was sent and its answer lost.
void pgCommit(pg_conn *pg);
// Lets the session's named statements go.
void pgDeallocate(pg_conn *pg, const QList<QByteArray> &names);

// The kind of a failed statement's error (code: its SQLSTATE); committing: the failure came from COMMIT.
DatabaseError::Kind pgFailureKind(pg_conn *pg, const QString &code, bool committing);
