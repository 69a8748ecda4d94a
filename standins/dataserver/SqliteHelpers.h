#pragma once

#include "standins/dataserver/DatabaseError.h"
#include "standins/dataserver/QueryResult.h"

#include <QSqlError>

struct sqlite3;
struct sqlite3_stmt;
class BinaryStorageWriter;
class QSqlDatabase;
class QSqlQuery;
class ReplyLimit;

// SQLite under Qt's driver: the handles, a connection's set-up and guards, and rows read from the statement.

// The driver's handles; null for another driver.
sqlite3 *sqliteHandle(const QSqlDatabase &db);
sqlite3_stmt *sqliteStatement(const QSqlQuery &query);

// Sets up a connection just opened: the date collation DATAMDY and the wait for other connections' locks;
// on a client connection also the authorizer, the progress handler and the cap of one value's length.
void setUpSqliteConnection(const QSqlDatabase &db, bool client, qint64 maxLength);

// Our own statements (BEGIN, COMMIT, ROLLBACK) on a client connection, which the authorizer lets through
// while one of these lives.
class ServerStatement
{
public:
    ServerStatement();
    ~ServerStatement();
    ServerStatement(const ServerStatement &) = delete;
    ServerStatement &operator=(const ServerStatement &) = delete;
};

// Rolls back the transaction open on the connection, if any.
void rollBackSqlite(const QSqlDatabase &db, sqlite3 *handle);

// The kind of a failed statement's error (code: the driver's native code, empty or 0 when it gave none).
DatabaseError::Kind sqliteFailureKind(sqlite3 *handle, const QString &code, bool committing);

// The type of a column from its declaration (size: a text's declared size); known is false when the
// column has none the types here know.
QueryResult::Type sqliteDeclaredType(sqlite3_stmt *statement, int column, bool &known, int &size);

// The rows of a query the SQLite driver has run, read from its statement itself and given to the writer as
// the driver's would have been after convertValue; the reply's size is counted alike. The driver has stepped
// to the first row already. A step that fails gives the error as the driver words it.
QSqlError readSqliteRows(sqlite3_stmt *statement, const QList<QueryResult::Column> &columns, ReplyLimit &size,
                         QVariant *values, BinaryStorageWriter &writer);
