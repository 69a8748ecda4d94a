#include "standins/dataserver/Database.h"

#include "standins/dataserver/DataSetListWriter.h"
#include "standins/dataserver/DemoData.h"
#include "standins/dataserver/StatementLimits.h"
#include "wireformat/BinaryStorage.h"
#include "wireformat/BinaryStorageWriter.h"

#include <QHash>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>

#include <libpq-fe.h>
#include <poll.h>
#include <sqlite3.h>

#include <cstring>
#include <unordered_map>
#include <utility>

std::atomic<quint64> Database::s_nextId{1};

namespace {

// A client read prepared on a connection, kept for the next request with the same text: SQLite's statement
// inside the driver's query, PostgreSQL's as a named statement of the session.
struct PreparedRead
{
    QSqlQuery query;
    QByteArray pgName;
    quint64 lastUse = 0;
};

// Reads kept per connection; the least recently used goes when another comes.
constexpr qsizetype kPreparedReads = 32;

// A client connection with the reads prepared on it, which go with it when it is dropped or replaced.
struct Connection
{
    QSqlDatabase db;
    std::unordered_map<QString, PreparedRead> reads;
    quint64 uses = 0;
    // PostgreSQL statements no longer kept, deallocated before the next one is prepared (the session may be
    // inside a failed transaction when one is let go).
    QList<QByteArray> pgStale;
};

} // namespace

// Client connections with the reads prepared on them, keyed by their Database, used by one thread at a time.
// The handles are kept, not only the names: the global connection registry takes a lock on every lookup.
struct ClientConnections
{
    std::unordered_map<quint64, Connection> databases;
    ClientConnections() = default;
    ~ClientConnections()
    {
        while (!databases.empty())
            drop(databases.begin()->first);
    }
    ClientConnections(const ClientConnections &) = delete;
    ClientConnections &operator=(const ClientConnections &) = delete;
    void drop(quint64 id)
    {
        const auto it = databases.find(id);
        if (it == databases.end())
            return;
        // The statements end before their connection does.
        it->second.reads.clear();
        const QString name = it->second.db.connectionName();
        it->second.db.close();
        databases.erase(it);
        QSqlDatabase::removeDatabase(name);
    }
};

namespace {
// Connections this thread opened itself, closed when the thread ends; used while it holds no connection set.
thread_local ClientConnections t_ownConnections;
// The connection set the thread holds for the request it serves.
thread_local ClientConnections *t_connectionSet = nullptr;

ClientConnections &clientConnections()
{
    return t_connectionSet ? *t_connectionSet : t_ownConnections;
}
// The thread's PostgreSQL connection is watched for the current request's deadline.
thread_local bool t_watched = false;
// A transaction of transaction() is open on this thread's connection.
thread_local bool t_inTransaction = false;

// Our own statements (BEGIN, COMMIT, ROLLBACK) on a client connection, which the authorizer lets through.
thread_local int t_serverStatements = 0;
struct ServerStatement
{
    ServerStatement() { ++t_serverStatements; }
    ~ServerStatement() { --t_serverStatements; }
    ServerStatement(const ServerStatement &) = delete;
    ServerStatement &operator=(const ServerStatement &) = delete;
};

QString messageOf(const QSqlError &error)
{
    QString text = error.databaseText().trimmed();
    // SQLite's text for "no error": the driver refused the statement itself (several statements in one).
    if (text.isEmpty() || text == QLatin1String(sqlite3_errstr(SQLITE_OK)))
        text = error.driverText().trimmed();
    if (text.isEmpty())
        text = QStringLiteral("erro desconhecido do banco de dados");
    return text;
}

// Year, month and day of a text in either wire form, as one sortable number; -1 when it is not a date.
int dateKey(const char *p, int n)
{
    auto digits = [&](int i, int k) {
        int v = 0;
        for (int j = i; j < i + k; ++j) {
            if (j >= n || p[j] < '0' || p[j] > '9')
                return -1;
            v = v * 10 + (p[j] - '0');
        }
        return v;
    };
    int a = -1;
    int m = -1;
    int d = -1;
    if (n >= 10 && p[4] == '-' && p[7] == '-') {
        a = digits(0, 4), m = digits(5, 2), d = digits(8, 2);
    } else if (n >= 10 && p[2] == '/' && p[5] == '/') {
        m = digits(0, 2), d = digits(3, 2), a = digits(6, 4);
    }
    if (a < 0 || m < 0 || d < 0)
        return -1;
    return a * 10000 + m * 100 + d;
}

// Collation of date columns on SQLite: the client writes dates month/day/year, stored ones are ISO; both
// compare as dates. Texts that are not dates fall back to byte order, after every date.
int compareDates(void * /*context*/, int n1, const void *v1, int n2, const void *v2)
{
    const auto *a = static_cast<const char *>(v1);
    const auto *b = static_cast<const char *>(v2);
    const int ka = dateKey(a, n1);
    const int kb = dateKey(b, n2);
    if (ka >= 0 && kb >= 0)
        return ka < kb ? -1 : (ka > kb ? 1 : 0);
    if (ka >= 0)
        return -1;
    if (kb >= 0)
        return 1;
    const int r = std::memcmp(a, b, static_cast<size_t>(std::min(n1, n2)));
    return r != 0 ? r : (n1 < n2 ? -1 : (n1 > n2 ? 1 : 0));
}

// Statements from the wire may read and change rows, nothing else: no schema changes, no other database
// files, no pragmas, no transactions left open across requests, no function that hands out or takes
// addresses inside this process.
int authorizeClient(void * /*context*/, int action, const char * /*target*/, const char *functionName,
                    const char * /*database*/, const char * /*trigger*/)
{
    switch (action) {
    case SQLITE_FUNCTION:
        for (const char *denied : {"fts3_tokenizer", "load_extension"})
            if (functionName && sqlite3_stricmp(functionName, denied) == 0)
                return SQLITE_DENY;
        return SQLITE_OK;
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    case SQLITE_TRANSACTION:
        return t_serverStatements > 0 ? SQLITE_OK : SQLITE_DENY;
    default:
        return SQLITE_DENY;
    }
}

sqlite3 *handleSqlite(const QSqlDatabase &db)
{
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
}

PGconn *handlePg(const QSqlDatabase &db)
{
    const QVariant v = db.driver()->handle();
    // The driver registers the handle under the struct's name.
    if (!v.isValid() || (qstrcmp(v.typeName(), "PGconn*") != 0 && qstrcmp(v.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn *const *>(v.constData());
}

sqlite3_stmt *statementHandle(const QSqlQuery &query)
{
    const QVariant h = query.result()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3_stmt*") != 0)
        return nullptr;
    return *static_cast<sqlite3_stmt *const *>(h.constData());
}

QString quoteIdentifier(const QString &name)
{
    QString t = name;
    t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

QueryResult::Type declaredType(const QByteArray &decl, bool &known, int &size)
{
    known = true;
    const QByteArray d = decl.toUpper();
    const int paren = d.indexOf('(');
    if (paren > 0)
        size = d.mid(paren + 1, d.indexOf(')') - paren - 1).trimmed().toInt();
    if (d.contains("INT"))
        return QueryResult::Type::Integer;
    if (d.contains("TIMESTAMP") || d.contains("DATETIME"))
        return QueryResult::Type::DateTime;
    if (d.contains("DATE"))
        return QueryResult::Type::Date;
    if (d.contains("TIME"))
        return QueryResult::Type::Time;
    if (d.contains("CHAR") || d.contains("TEXT") || d.contains("CLOB"))
        return QueryResult::Type::Text;
    if (d.contains("REAL") || d.contains("FLOA") || d.contains("DOUB") || d.contains("NUMERIC") ||
        d.contains("DECIMAL"))
        return QueryResult::Type::Real;
    if (d.contains("BOOL"))
        return QueryResult::Type::Boolean;
    known = false;
    return QueryResult::Type::Text;
}

QueryResult::Type qtType(QMetaType::Type t)
{
    switch (t) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UInt:
        return QueryResult::Type::Integer;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return QueryResult::Type::Integer64;
    case QMetaType::Double:
    case QMetaType::Float:
        return QueryResult::Type::Real;
    case QMetaType::Bool:
        return QueryResult::Type::Boolean;
    case QMetaType::QDate:
        return QueryResult::Type::Date;
    case QMetaType::QTime:
        return QueryResult::Type::Time;
    case QMetaType::QDateTime:
        return QueryResult::Type::DateTime;
    default:
        return QueryResult::Type::Text;
    }
}

QVariant convert(const QVariant &v, QueryResult::Type type)
{
    if (v.isNull())
        return QVariant();
    switch (type) {
    case QueryResult::Type::Integer:
        return QVariant(v.toInt());
    case QueryResult::Type::Integer64:
        return QVariant(v.toLongLong());
    case QueryResult::Type::Real:
        return QVariant(v.toDouble());
    case QueryResult::Type::Boolean:
        return QVariant(v.toBool());
    case QueryResult::Type::Date: {
        if (v.typeId() == QMetaType::QDate)
            return v;
        if (v.typeId() == QMetaType::QDateTime)
            return QVariant(v.toDateTime().date());
        const QDate d = Database::parseDate(v.toString());
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case QueryResult::Type::Time: {
        if (v.typeId() == QMetaType::QTime)
            return v;
        QTime t = QTime::fromString(v.toString(), Qt::ISODate);
        return t.isValid() ? QVariant(t) : QVariant();
    }
    case QueryResult::Type::DateTime: {
        if (v.typeId() == QMetaType::QDateTime)
            return v;
        QDateTime t = QDateTime::fromString(v.toString(), Qt::ISODate);
        return t.isValid() ? QVariant(t) : QVariant();
    }
    case QueryResult::Type::Text:
        return QVariant(v.toString());
    }
    return v;
}

// A column without a declared type (an expression): typed by what its values hold.
QueryResult::Type inferType(const QList<QVariantList> &rows, int column)
{
    bool seen = false;
    bool allIntegers = true;
    bool fits32 = true;
    bool allNumbers = true;
    bool allDates = true;
    for (const QVariantList &row : rows) {
        const QVariant &v = row.at(column);
        if (v.isNull())
            continue;
        seen = true;
        const int t = v.typeId();
        const bool isInteger = t == QMetaType::LongLong || t == QMetaType::Int;
        allIntegers = allIntegers && isInteger;
        if (isInteger) {
            const qlonglong n = v.toLongLong();
            fits32 =
                fits32 && n >= std::numeric_limits<qint32>::min() && n <= std::numeric_limits<qint32>::max();
        }
        allNumbers = allNumbers && (isInteger || t == QMetaType::Double);
        if (t == QMetaType::QString) {
            const QString s = v.toString();
            allDates = allDates && s.size() == 10 && s.at(4) == QLatin1Char('-') &&
                       QDate::fromString(s, Qt::ISODate).isValid();
        } else {
            allDates = false;
        }
    }
    if (!seen)
        return QueryResult::Type::Text;
    if (allIntegers)
        return fits32 ? QueryResult::Type::Integer : QueryResult::Type::Integer64;
    if (allNumbers)
        return QueryResult::Type::Real;
    // SQLite's current_date and date() give ISO text; such a column is a date column.
    if (allDates)
        return QueryResult::Type::Date;
    return QueryResult::Type::Text;
}

// A kept connection the server closed while it was idle (a restart, an administrator) is seen before use.
bool pgAlive(PGconn *pg)
{
    if (PQstatus(pg) != CONNECTION_OK)
        return false;
    pollfd p{PQsocket(pg), POLLIN, 0};
    if (::poll(&p, 1, 0) > 0 && PQconsumeInput(pg) == 0)
        return false;
    return PQstatus(pg) == CONNECTION_OK;
}

void armWatch(const QSqlDatabase &db)
{
    if (t_watched || !RequestDeadline::active())
        return;
    if (PGconn *pg = handlePg(db)) {
        PgWatch::arm(pg, RequestDeadline::deadline());
        t_watched = true;
    }
}

bool needsParsing(QueryResult::Type type)
{
    return type == QueryResult::Type::Date || type == QueryResult::Type::Time ||
           type == QueryResult::Type::DateTime;
}

// The rows of a query the SQLite driver has run, read from its statement itself: the driver's own fetch makes
// a QString of every text and a QVariant of every value. Each value is given to the writer as the driver's
// would have been after convert (the stream's bytes are the same), the reply's size counted alike. A text
// of a text column, and an ISO date of a date column, in ASCII (nearly all of them) is read from the
// statement's UTF-8 bytes into the column's value, whose string is reused from row to row, so that it costs
// no allocation. The driver has stepped to the first row already. A step that fails gives the error as the
// driver words it.
QSqlError readSqliteRows(sqlite3_stmt *stmt, const QList<QueryResult::Column> &columns, ReplyLimit &size,
                         QVariant *values, BinaryStorageWriter &writer)
{
    // Not busy: the driver's first step found no row (and reset the statement).
    if (sqlite3_stmt_busy(stmt) == 0)
        return {};
    const int n = int(columns.size());
    for (;;) {
        for (int i = 0; i < n; ++i) {
            const QueryResult::Type type = columns.at(i).type;
            QVariant &v = values[i];
            switch (sqlite3_column_type(stmt, i)) {
            case SQLITE_NULL:
                v = QVariant();
                continue;
            case SQLITE_INTEGER:
                v = QVariant(qlonglong(sqlite3_column_int64(stmt, i)));
                break;
            case SQLITE_FLOAT:
                v = QVariant(sqlite3_column_double(stmt, i));
                break;
            case SQLITE_BLOB: {
                // The value first, then its size, as SQLite asks.
                const auto *blob = static_cast<const char *>(sqlite3_column_blob(stmt, i));
                v = QVariant(QByteArray(blob, sqlite3_column_bytes(stmt, i)));
                break;
            }
            default: {
                const auto *text = sqlite3_column_text(stmt, i);
                const int bytes = sqlite3_column_bytes(stmt, i);
                uchar seen = 0;
                for (int k = 0; k < bytes; ++k)
                    seen |= text[k];
                const bool ascii = seen < 0x80;
                if (ascii && type == QueryResult::Type::Text) {
                    if (v.typeId() != QMetaType::QString)
                        v = QVariant(QString());
                    auto *s = static_cast<QString *>(v.data());
                    s->resize(bytes);
                    std::copy(text, text + bytes, reinterpret_cast<char16_t *>(s->data()));
                    size.add(bytes);
                    continue;
                }
                // convert's date: the text trimmed, as a date in either wire form.
                if (ascii && type == QueryResult::Type::Date && bytes > 0 && text[0] > ' ' &&
                    text[bytes - 1] > ' ') {
                    size.add(bytes);
                    const int k = dateKey(reinterpret_cast<const char *>(text), bytes);
                    const QDate d = k < 0 ? QDate() : QDate(k / 10000, (k / 100) % 100, k % 100);
                    v = d.isValid() ? QVariant(d) : QVariant();
                    continue;
                }
                const auto *utf16 = static_cast<const QChar *>(sqlite3_column_text16(stmt, i));
                v = QVariant(QString(utf16, sqlite3_column_bytes16(stmt, i) / 2));
                break;
            }
            }
            size.add(v);
            if (needsParsing(type))
                v = convert(v, type);
        }
        writer.appendRow(values);
        const int step = sqlite3_step(stmt);
        if (step == SQLITE_ROW)
            continue;
        if (step == SQLITE_DONE)
            return {};
        // SQLite's generic error gives its specific code when the statement is reset.
        const int code = step == SQLITE_ERROR ? sqlite3_reset(stmt) : step;
        QSqlError error(QStringLiteral("Unable to fetch row"),
                        QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(stmt))),
                        QSqlError::ConnectionError, QString::number(code));
        sqlite3_reset(stmt);
        return error;
    }
}

// Advisory lock key of the schema set-up on PostgreSQL (any constant, the same in every server).
constexpr qint64 kSchemaLockPg = 0x527a45737175656dLL;

} // namespace

Database::Database(ServerConfig config) : m_config(std::move(config)), m_id(s_nextId++) {}

Database::ConnectionSet::ConnectionSet() : m_connections(std::make_unique<ClientConnections>()) {}

Database::ConnectionSet::~ConnectionSet() = default;

Database::ConnectionSet::Use::Use(ConnectionSet &set) : m_previous(t_connectionSet)
{
    t_connectionSet = set.m_connections.get();
}

Database::ConnectionSet::Use::~Use()
{
    t_connectionSet = m_previous;
}

namespace {
std::chrono::steady_clock::time_point deadlineFrom(int seconds)
{
    const Cancellation *c = currentCancellation();
    return (c ? c->start() : std::chrono::steady_clock::now()) + std::chrono::seconds(seconds);
}
} // namespace

Database::RequestScope::RequestScope(Database &database)
    : m_database(database), m_deadline(deadlineFrom(database.m_config.databaseDeadline))
{}

Database::RequestScope::~RequestScope()
{
    m_database.releaseConnection();
}

DatabaseError Database::failure(const QSqlDatabase &db, const QSqlError &error, const TimeLimit *limit,
                                bool committing)
{
    const QString text = messageOf(error);
    const QString code = error.nativeErrorCode();
    using Kind = DatabaseError::Kind;
    if (PGconn *pg = handlePg(db)) {
        if (PgWatch::fired() || PQstatus(pg) != CONNECTION_OK)
            return DatabaseError(text, committing ? Kind::Uncertain : Kind::Unavailable, code);
        const Kind kind = DatabaseError::ofPgState(code);
        if (kind != Kind::Statement)
            return DatabaseError(text, kind, code);
    } else if (sqlite3 *h = handleSqlite(db)) {
        int number = code.toInt();
        if (number == 0)
            number = sqlite3_errcode(h);
        if ((number & 0xff) == SQLITE_INTERRUPT && RequestDeadline::passed())
            return DatabaseError(text, Kind::Unavailable, code);
        const Kind kind = DatabaseError::ofSqliteCode(number, committing);
        if (kind != Kind::Statement)
            return DatabaseError(text, kind, code);
    }
    return DatabaseError(limit ? limit->reason(text) : text, Kind::Statement, code);
}

Database::~Database()
{
    clientConnections().drop(m_id);
}

QDate Database::parseDate(const QString &text)
{
    const QByteArray b = text.trimmed().toLatin1();
    const int k = dateKey(b.constData(), static_cast<int>(b.size()));
    if (k < 0)
        return QDate();
    return QDate(k / 10000, (k / 100) % 100, k % 100);
}

QSqlDatabase Database::openConnection(const QString &name, bool owner)
{
    const bool sqlite = m_config.backend == ServerConfig::Backend::Sqlite;
    QSqlDatabase db =
        QSqlDatabase::addDatabase(sqlite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"), name);
    if (sqlite) {
        db.setDatabaseName(m_config.sqlitePath);
    } else {
        const ServerConfig::PgConnection &c = owner ? m_config.pgOwner : m_config.pgClient;
        db.setHostName(m_config.pgHost);
        db.setPort(m_config.pgPort);
        db.setDatabaseName(m_config.pgDatabase);
        db.setUserName(c.user);
        if (!c.password.isEmpty())
            db.setPassword(c.password);
        // A server that takes the connection but does not answer (frozen) is given up within the request's
        // deadline; libpq counts whole seconds, 2 at least.
        const qint64 seconds = std::clamp<qint64>(RequestDeadline::remainingMs(10000) / 1000, 2, 10);
        db.setConnectOptions(QStringLiteral("connect_timeout=%1").arg(seconds));
    }
    if (!db.open()) {
        const QString error = messageOf(db.lastError());
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        throw DatabaseError(error, DatabaseError::Kind::Unavailable);
    }
    if (!owner) {
        t_watched = false;
        armWatch(db);
    }
    if (sqlite) {
        sqlite3 *h = handleSqlite(db);
        if (!h)
            throw DatabaseError(QStringLiteral("driver SQLite sem acesso ao banco"),
                                DatabaseError::Kind::Unavailable);
        sqlite3_create_collation_v2(h, "DATAMDY", SQLITE_UTF8, nullptr, compareDates, nullptr);
        TimeLimit::waitForLocks(h);
        if (!owner) {
            sqlite3_set_authorizer(h, authorizeClient, nullptr);
            TimeLimit::setUpSqlite(h, qint64(m_config.replySize) << 20);
        }
    } else {
        // The client writes date literals month/day/year (DataSQL).
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SET datestyle TO 'ISO, MDY'")))
            throw failure(db, q.lastError());
        if (!owner && !q.exec(pgTimeoutSql()))
            throw failure(db, q.lastError());
    }
    return db;
}

QSqlDatabase Database::connection()
{
    // A request that waited in the queue past its deadline is not started.
    if (RequestDeadline::passed())
        throw DatabaseError(QStringLiteral("o pedido passou do prazo antes de chegar ao banco"),
                            DatabaseError::Kind::Unavailable);
    const auto it = clientConnections().databases.find(m_id);
    if (it != clientConnections().databases.end()) {
        const QSqlDatabase &kept = it->second.db;
        PGconn *pg = handlePg(kept);
        // Inside a transaction the connection is kept whatever its state: a new one would run the rest of
        // the transaction's statements outside it. A lost one fails at its next statement and rolls back.
        if (kept.isOpen() && (!pg || t_inTransaction || pgAlive(pg))) {
            armWatch(kept);
            return kept;
        }
        // The watch on the old socket ends before the socket does: its number may be reused at once.
        t_watched = false;
        PgWatch::disarm();
        clientConnections().drop(m_id);
    }
    static std::atomic<quint64> counter{0};
    const QString name = QStringLiteral("rz-cliente-%1-%2").arg(m_id).arg(counter++);
    QSqlDatabase db = openConnection(name, false);
    clientConnections().databases[m_id].db = db;
    return db;
}

void Database::releaseConnection() const
{
    const auto it = clientConnections().databases.find(m_id);
    bool dropIt = false;
    if (it != clientConnections().databases.end() && it->second.db.isOpen()) {
        const QSqlDatabase &db = it->second.db;
        if (PGconn *pg = handlePg(db)) {
            // A lost connection, or one the deadline cut, is opened again by the next request; dropping it
            // rolls back whatever it had begun (and its prepared reads go with it).
            dropIt = PQstatus(pg) != CONNECTION_OK || PgWatch::fired() || RequestDeadline::passed();
            if (!dropIt)
                rollBack(db);
        } else {
            rollBack(db);
        }
    }
    t_watched = false;
    dropIt = PgWatch::disarm() || dropIt;
    if (dropIt)
        clientConnections().drop(m_id);
}

void Database::rollBack(const QSqlDatabase &db)
{
    if (sqlite3 *h = handleSqlite(db)) {
        if (sqlite3_get_autocommit(h) == 0) {
            const ServerStatement server;
            QSqlQuery q(db);
            q.exec(QStringLiteral("ROLLBACK"));
        }
    } else if (PGconn *pg = handlePg(db)) {
        // A command may have opened a transaction; it must not leak into the next request.
        if (PQstatus(pg) == CONNECTION_OK && PQtransactionStatus(pg) != PQTRANS_IDLE)
            PQclear(PQexec(pg, "ROLLBACK"));
    }
}

void Database::transaction(const std::function<void()> &body)
{
    const QSqlDatabase db = connection();
    {
        // IMMEDIATE: SQLite takes the write lock now, waiting for it (busy handler) instead of failing when
        // a read would have to become a write.
        const ServerStatement server;
        QSqlQuery q(db);
        if (!q.exec(handleSqlite(db) ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN")))
            throw failure(db, q.lastError());
    }
    t_inTransaction = true;
    const auto fim = qScopeGuard([] { t_inTransaction = false; });
    try {
        body();
    } catch (...) {
        rollBack(db);
        throw;
    }
    commitTransaction(db);
}

void Database::commitTransaction(const QSqlDatabase &db)
{
    if (PGconn *pg = handlePg(db)) {
        // Past the deadline the COMMIT is not sent: a rollback is a sure answer, a COMMIT whose answer does
        // not come is not.
        if (PgWatch::fired() || RequestDeadline::passed()) {
            rollBack(db);
            throw DatabaseError(QStringLiteral("o prazo do pedido passou antes do COMMIT"),
                                DatabaseError::Kind::Unavailable);
        }
        // libpq itself, to read the command's tag: a transaction that had failed answers "ROLLBACK".
        PGresult *r = PQexec(pg, "COMMIT");
        const bool ok =
            r && PQresultStatus(r) == PGRES_COMMAND_OK && std::strcmp(PQcmdStatus(r), "COMMIT") == 0;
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
        rollBack(db);
        throw DatabaseError(text.isEmpty() ? QStringLiteral("COMMIT falhou") : text, kind, code);
    }
    // SQLite commits in this process with the write lock held: nothing to wait for, so the deadline does
    // not interrupt it half-way.
    const RequestDeadline::Pause pause;
    const ServerStatement server;
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("COMMIT")))
        return;
    const DatabaseError error = failure(db, q.lastError(), nullptr, true);
    q.finish();
    rollBack(db);
    throw error;
}

QList<QueryResult::Column> Database::readColumns(QSqlQuery &query, ServerConfig::Backend backend,
                                                 QList<bool> &declared)
{
    QList<QueryResult::Column> columns;
    const QSqlRecord rec = query.record();
    const int n = rec.count();
    declared = QList<bool>(n, true);
    sqlite3_stmt *stmt = backend == ServerConfig::Backend::Sqlite ? statementHandle(query) : nullptr;
    for (int i = 0; i < n; ++i) {
        QueryResult::Column c;
        const QSqlField f = rec.field(i);
        c.name = f.name();
        if (stmt) {
            const char *decl = sqlite3_column_decltype(stmt, i);
            bool known = false;
            c.type = declaredType(QByteArray(decl ? decl : ""), known, c.size);
            declared[i] = known;
        } else {
            // PostgreSQL folds unquoted names to lower case; the client's SQL names everything in capitals.
            c.name = c.name.toUpper();
            c.type = qtType(static_cast<QMetaType::Type>(f.metaType().id()));
            if (c.type == QueryResult::Type::Text && f.length() > 0)
                c.size = f.length();
        }
        columns.append(c);
    }
    return columns;
}

QueryResult Database::readResult(QSqlQuery &query, ServerConfig::Backend backend, ReplyLimit *limit)
{
    QueryResult r;
    QList<bool> declared;
    r.columns = readColumns(query, backend, declared);
    const int n = int(r.columns.size());
    while (query.next()) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i) {
            row.append(query.value(i));
            if (limit)
                limit->add(row.constLast());
        }
        r.rows.append(std::move(row));
    }
    for (int i = 0; i < n; ++i) {
        QueryResult::Column &c = r.columns[i];
        if (!declared.at(i))
            c.type = inferType(r.rows, i);
        for (QVariantList &row : r.rows)
            row[i] = convert(row.at(i), c.type);
    }
    return r;
}

QString Database::pgTimeoutSql() const
{
    return QStringLiteral("SET statement_timeout = %1").arg(qint64(m_config.statementTime) * 1000);
}

void Database::runQuery(const QString &sql, const Reading &reading)
{
    bool kept = false;
    try {
        runPrepared(sql, reading, kept);
    } catch (const DatabaseError &e) {
        // PostgreSQL refuses a kept statement whose result columns a schema change altered
        // (feature_not_supported, "cached plan must not change result type"); prepared again, it runs.
        if (!kept || e.code() != QLatin1String("0A000"))
            throw;
        rollBack(connection());
        runPrepared(sql, reading, kept);
    }
}

void Database::runPrepared(const QString &sql, const Reading &reading, bool &kept)
{
    QSqlDatabase db = connection();
    sqlite3 *sqlite = handleSqlite(db);
    PGconn *pg = handlePg(db);
    Connection &conn = clientConnections().databases[m_id];
    auto found = conn.reads.find(sql);
    kept = found != conn.reads.end();
    if (!kept) {
        if (conn.reads.size() >= kPreparedReads) {
            auto oldest = conn.reads.begin();
            for (auto i = conn.reads.begin(); i != conn.reads.end(); ++i)
                if (i->second.lastUse < oldest->second.lastUse)
                    oldest = i;
            if (pg)
                conn.pgStale.append(oldest->second.pgName);
            conn.reads.erase(oldest);
        }
        for (const QByteArray &name : std::as_const(conn.pgStale))
            PQclear(PQexec(pg, ("DEALLOCATE " + name).constData()));
        conn.pgStale.clear();
        PreparedRead read;
        if (sqlite) {
            // The driver's own preparation, whose statement is then checked: a write is refused before it
            // runs; several statements in one the driver refuses itself.
            read.query = QSqlQuery(db);
            read.query.setForwardOnly(true);
            if (!read.query.prepare(sql))
                throw failure(db, read.query.lastError());
            checkReadOnlySqlite(statementHandle(read.query));
        } else if (pg) {
            static std::atomic<quint64> counter{0};
            read.pgName = "rz_read_" + QByteArray::number(counter++);
            checkReadOnlyPg(pg, read.pgName, sql);
        }
        found = conn.reads.emplace(sql, std::move(read)).first;
    }
    PreparedRead &prepared = found->second;
    prepared.lastUse = ++conn.uses;
    // A read that failed is prepared again next time (a schema that changed, a statement interrupted).
    bool done = false;
    const auto forget = qScopeGuard([&] {
        const auto c = clientConnections().databases.find(m_id);
        if (done || c == clientConnections().databases.end())
            return;
        const auto r = c->second.reads.find(sql);
        if (r == c->second.reads.end())
            return;
        if (!r->second.pgName.isEmpty())
            c->second.pgStale.append(r->second.pgName);
        c->second.reads.erase(r);
    });

    QSqlQuery pgQuery;
    if (pg) {
        pgQuery = QSqlQuery(db);
        // A command left earlier on this connection may have changed the session's time limit.
        if (!pgQuery.exec(QStringLiteral("BEGIN READ ONLY; SET LOCAL statement_timeout = %1")
                              .arg(qint64(m_config.statementTime) * 1000)))
            throw failure(db, pgQuery.lastError());
        pgQuery.setForwardOnly(true);
    }
    QSqlQuery &q = pg ? pgQuery : prepared.query;
    TimeLimit limit(sqlite, pg, m_config.statementTime);
    if (!(pg ? q.exec(QStringLiteral("EXECUTE ") + QString::fromLatin1(prepared.pgName)) : q.exec()))
        throw failure(db, q.lastError(), &limit);
    if (!q.isSelect())
        throw DatabaseError(QStringLiteral("a consulta não devolveu linhas"));
    ReplyLimit size(qint64(m_config.replySize) << 20);
    QSqlError fetchError;
    reading(q, size, fetchError);
    if (fetchError.isValid())
        throw failure(db, fetchError, &limit);
    if (q.lastError().isValid())
        throw failure(db, q.lastError(), &limit);
    q.finish();
    if (pg)
        q.exec(QStringLiteral("ROLLBACK"));
    done = true;
}

QueryResult Database::query(const QString &sql)
{
    QueryResult r;
    runQuery(sql, [&](QSqlQuery &q, ReplyLimit &size, QSqlError &) {
        r = readResult(q, m_config.backend, &size);
    });
    return r;
}

QByteArray Database::queryBinaryStorage(const QString &sql, const QString &name)
{
    QByteArray stream;
    runQuery(sql, [&](QSqlQuery &q, ReplyLimit &size, QSqlError &error) {
        QList<bool> declared;
        const QList<QueryResult::Column> columns = readColumns(q, m_config.backend, declared);
        // A column only its values can type (an SQLite expression) needs them all before the column list.
        if (declared.contains(false)) {
            stream = DataSetListWriter::binaryStorage(readResult(q, m_config.backend, &size), name);
            return;
        }

        BinaryStorageWriter writer(DataSetListWriter::memColumns(columns), name);
        const int n = int(columns.size());
        QVariantList values(n);
        if (sqlite3_stmt *stmt = statementHandle(q)) {
            error = readSqliteRows(stmt, columns, size, values.data(), writer);
            if (!error.isValid())
                stream = writer.finish();
            return;
        }
        // Numbers and texts go to the writer as the driver gives them (it converts them as convert would);
        // dates and times are parsed here.
        QList<bool> needsConversion(n);
        for (int i = 0; i < n; ++i)
            needsConversion[i] = needsParsing(columns.at(i).type);
        while (q.next()) {
            for (int i = 0; i < n; ++i) {
                QVariant v = q.value(i);
                size.add(v);
                if (v.isNull())
                    values[i] = QVariant();
                else if (needsConversion.at(i))
                    values[i] = convert(v, columns.at(i).type);
                else
                    values[i] = std::move(v);
            }
            writer.appendRow(values.constData());
        }
        stream = writer.finish();
    });
    return stream;
}

qsizetype Database::queryRaw(const QString &sql)
{
    QSqlDatabase db = connection();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql))
        throw DatabaseError(messageOf(q.lastError()));
    const int n = q.record().count();
    qsizetype rows = 0;
    while (q.next()) {
        for (int i = 0; i < n; ++i)
            q.value(i);
        ++rows;
    }
    return rows;
}

int Database::command(const QString &sql)
{
    int rows = 0;
    transaction([&] {
        const QSqlDatabase db = connection();
        sqlite3 *sqlite = handleSqlite(db);
        PGconn *pg = handlePg(db);
        QSqlQuery q(db);
        // An earlier command may have changed the session's time limit.
        if (pg && !q.exec(pgTimeoutSql()))
            throw failure(db, q.lastError());
        TimeLimit limit(sqlite, pg, m_config.statementTime);
        q.setForwardOnly(true);
        if (!q.exec(sql))
            throw failure(db, q.lastError(), &limit);
        rows = q.numRowsAffected();
        // A command with RETURNING: its statement ends with its last row.
        while (q.isSelect() && q.next()) {
        }
        if (q.lastError().isValid())
            throw failure(db, q.lastError(), &limit);
    });
    return rows;
}

QSqlQuery Database::run(const QString &sql, const QVariantList &values)
{
    const QSqlDatabase db = connection();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw failure(db, q.lastError());
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw failure(db, q.lastError());
    return q;
}

int Database::insertAuthorization(const QVariantList &values)
{
    static const QString columns =
        QStringLiteral("LOJA, DATA, HORA, C_FRANQUIA, CARTAO, C_CODIGO, CD_PROCEDIMENTO, CD_DEPENDENTE, "
                       "CD_MEDICO, STATUS, USUARIO, CELULAR");
    QString placeholders;
    for (qsizetype i = 0; i < values.size(); ++i)
        placeholders += i ? QStringLiteral(", ?") : QStringLiteral("?");
    // The number is handed out only once the row is committed: the insert runs in a transaction whose
    // COMMIT is checked.
    auto insertRow = [&](const QString &sql) {
        int number = 0;
        transaction([&] {
            const QSqlDatabase db = connection();
            QSqlQuery q = run(sql, values);
            if (!q.next()) {
                if (q.lastError().isValid())
                    throw failure(db, q.lastError());
                throw DatabaseError(QStringLiteral("o banco não devolveu o número da autorização"));
            }
            number = q.value(0).toInt();
            while (q.next()) {
            }
            if (q.lastError().isValid())
                throw failure(db, q.lastError());
        });
        return number;
    };
    if (m_config.backend == ServerConfig::Backend::Sqlite) {
        // BEGIN IMMEDIATE takes SQLite's write lock before the highest number is read, so servers sharing
        // the file never read the same one (the busy handler makes them wait).
        return insertRow(QStringLiteral("insert into AUTORIZACOES (AUTORIZACAO, %1) select "
                                        "coalesce(max(AUTORIZACAO), 0) + 1, %2 from AUTORIZACOES "
                                        "returning AUTORIZACAO")
                             .arg(columns, placeholders));
    }
    const QString insert = QStringLiteral("insert into AUTORIZACOES (AUTORIZACAO, %1) values "
                                          "(nextval('autorizacoes_numero'), %2) returning AUTORIZACAO")
                               .arg(columns, placeholders);
    for (int attempt = 0;; ++attempt) {
        try {
            return insertRow(insert);
        } catch (const DatabaseError &e) {
            // A number a client command inserted by itself: move the sequence past the highest one and
            // draw again. Concurrent draws stay unique (nextval never repeats), so this only skips numbers.
            if (e.code() != QLatin1String("23505") || attempt == 3)
                throw;
        }
        run(QStringLiteral("select setval('autorizacoes_numero', greatest((select coalesce(max(AUTORIZACAO), "
                           "1) from AUTORIZACOES), (select last_value from autorizacoes_numero)))"),
            {});
    }
}

void Database::setUp()
{
    const QString name = QStringLiteral("rz-dono-%1").arg(m_id);
    {
        QSqlDatabase db = openConnection(name, true);
        try {
            createSchema(db);
        } catch (...) {
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            throw;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

QString Database::checkIntegrity()
{
    const QString name = QStringLiteral("rz-verifica-%1").arg(m_id);
    QStringList rows;
    {
        QSqlDatabase db = openConnection(name, true);
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("PRAGMA integrity_check")))
            rows << messageOf(q.lastError());
        while (q.next())
            rows << q.value(0).toString();
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return rows.join(QLatin1Char('\n'));
}

void Database::createSchema(QSqlDatabase &db) const
{
    const bool sqlite = m_config.backend == ServerConfig::Backend::Sqlite;
    QSqlQuery q(db);
    auto exec = [&](const QString &sql) {
        if (!q.exec(sql))
            throw DatabaseError(messageOf(q.lastError()));
    };
    // Several servers may start at once on one database: the check and the creation run under one lock
    // (SQLite's write lock, taken by BEGIN IMMEDIATE; on PostgreSQL an advisory lock of the owner's session,
    // which also covers the grants below, since concurrent GRANTs on one object fail).
    bool exists = false;
    if (sqlite) {
        exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        exec(QStringLiteral("BEGIN IMMEDIATE"));
        exec(QStringLiteral("select 1 from sqlite_master where type = 'table' and name = 'LOJAS'"));
        exists = q.next();
        if (exists)
            exec(QStringLiteral("COMMIT"));
    } else {
        exec(QStringLiteral("select pg_advisory_lock(%1)").arg(kSchemaLockPg));
        exec(QStringLiteral("select to_regclass('lojas') is not null"));
        exists = q.next() && q.value(0).toBool();
    }
    if (!exists) {
        if (!sqlite && !db.transaction())
            throw DatabaseError(messageOf(db.lastError()));
        try {
            const QString data = sqlite ? QStringLiteral("DATE COLLATE DATAMDY") : QStringLiteral("DATE");
            const QStringList ddl = {
                QStringLiteral(
                    "CREATE TABLE LOJAS (CODIGO VARCHAR(6) NOT NULL PRIMARY KEY, FANTASIA VARCHAR(60), "
                    "NOME VARCHAR(80), STATUS VARCHAR(1), CIDADE VARCHAR(60))"),
                QStringLiteral(
                    "CREATE TABLE USUARIOS (CODIGO INTEGER NOT NULL PRIMARY KEY, SENHA VARCHAR(6), "
                    "USENHA VARCHAR(6), NOME VARCHAR(60), ACESSOS_AUTO VARCHAR(200), STATUS VARCHAR(1), "
                    "FORNECEDORES VARCHAR(200))"),
                QStringLiteral(
                    "CREATE TABLE MC_CARTOES (C_FRANQUIA VARCHAR(2) NOT NULL, C_CODIGO VARCHAR(6) NOT NULL, "
                    "C_VIA VARCHAR(1) NOT NULL, C_DV VARCHAR(1) NOT NULL, NOME VARCHAR(60), "
                    "STATUS VARCHAR(1), CPF VARCHAR(14), CEL_PESSOAL VARCHAR(11), "
                    "PRIMARY KEY (C_FRANQUIA, C_CODIGO, C_VIA))"),
                QStringLiteral(
                    "CREATE TABLE DEPENDENTES (C_FRANQUIA VARCHAR(2) NOT NULL, C_CODIGO VARCHAR(6) NOT NULL, "
                    "CD_DEPENDENTE INTEGER NOT NULL, NOME VARCHAR(60), "
                    "PRIMARY KEY (C_FRANQUIA, C_CODIGO, CD_DEPENDENTE))"),
                QStringLiteral(
                    "CREATE TABLE CS_MEDICOS (LOJA VARCHAR(6) NOT NULL, CD_MEDICO INTEGER NOT NULL, "
                    "NM_MEDICO VARCHAR(70), CRM VARCHAR(20), PRIMARY KEY (LOJA, CD_MEDICO))"),
                QStringLiteral(
                    "CREATE TABLE CS_PROCEDIMENTOS (LOJA VARCHAR(6) NOT NULL, CD_PROCEDIMENTO VARCHAR(8) NOT "
                    "NULL, NM_PROCEDIMENTO VARCHAR(99), PRIMARY KEY (LOJA, CD_PROCEDIMENTO))"),
                QStringLiteral(
                    "CREATE TABLE AUTORIZACOES (AUTORIZACAO INTEGER NOT NULL PRIMARY KEY, LOJA VARCHAR(6) "
                    "NOT NULL, DATA %1 NOT NULL, HORA VARCHAR(5), C_FRANQUIA VARCHAR(2), CARTAO "
                    "VARCHAR(2), C_CODIGO VARCHAR(6), CD_PROCEDIMENTO VARCHAR(8), CD_DEPENDENTE INTEGER, "
                    "CD_MEDICO INTEGER, STATUS VARCHAR(1), USUARIO INTEGER, CELULAR VARCHAR(11))")
                    .arg(data),
                QStringLiteral("CREATE INDEX AUTORIZACOES_LOJA_DATA ON AUTORIZACOES (LOJA, DATA)"),
            };
            for (const QString &s : ddl)
                exec(s);
            if (sqlite) {
                // Dates written by the client as month/day/year are kept in ISO form like the others.
                for (const char *when : {"INSERT", "UPDATE OF DATA"}) {
                    exec(QStringLiteral(
                             "CREATE TRIGGER AUTORIZACOES_DATA_%1 AFTER %2 ON AUTORIZACOES "
                             "WHEN NEW.DATA GLOB '[0-9][0-9]/[0-9][0-9]/[0-9][0-9][0-9][0-9]' BEGIN "
                             "UPDATE AUTORIZACOES SET DATA = substr(NEW.DATA, 7, 4) || '-' || "
                             "substr(NEW.DATA, 1, 2) || '-' || substr(NEW.DATA, 4, 2) "
                             "WHERE rowid = NEW.rowid; END")
                             .arg(QLatin1String(when).startsWith(QLatin1String("INS"))
                                      ? QStringLiteral("INS")
                                      : QStringLiteral("UPD"),
                                  QLatin1String(when)));
                }
            }
            if (m_config.seedDemo)
                DemoData::seed(db, m_config.cardPrefix, QDate::currentDate());
            if (sqlite)
                exec(QStringLiteral("COMMIT"));
            else if (!db.commit())
                throw DatabaseError(messageOf(db.lastError()));
        } catch (...) {
            if (sqlite)
                q.exec(QStringLiteral("ROLLBACK"));
            else
                db.rollback();
            throw;
        }
    }
    if (!sqlite) {
        // Authorization numbers come from a sequence, which hands each number out once whatever the number
        // of servers on the database. A database made before it existed gets it here, starting after the
        // highest number issued, so the numbering goes on where it was.
        exec(QStringLiteral("select to_regclass('autorizacoes_numero') is not null"));
        if (!(q.next() && q.value(0).toBool())) {
            exec(QStringLiteral(
                "CREATE SEQUENCE AUTORIZACOES_NUMERO AS integer OWNED BY AUTORIZACOES.AUTORIZACAO"));
            exec(QStringLiteral(
                "select setval('autorizacoes_numero', m) from (select max(AUTORIZACAO) as m from "
                "AUTORIZACOES) t where m is not null"));
        }
        // Requests run as the client role: rows only, no DDL, no temporary tables.
        const QString client = quoteIdentifier(m_config.pgClient.user);
        const QString database = quoteIdentifier(m_config.pgDatabase);
        exec(QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2").arg(database, client));
        exec(QStringLiteral("REVOKE TEMPORARY ON DATABASE %1 FROM PUBLIC").arg(database));
        exec(QStringLiteral("REVOKE CREATE ON SCHEMA public FROM PUBLIC"));
        exec(QStringLiteral("GRANT USAGE ON SCHEMA public TO %1").arg(client));
        exec(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO %1")
                 .arg(client));
        // nextval, and setval to move past numbers a client command wrote itself.
        exec(QStringLiteral("GRANT USAGE, SELECT, UPDATE ON SEQUENCE AUTORIZACOES_NUMERO TO %1").arg(client));
        exec(QStringLiteral("select pg_advisory_unlock(%1)").arg(kSchemaLockPg));
    }
}
