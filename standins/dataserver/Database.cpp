#include "standins/dataserver/Database.h"

#include "standins/dataserver/DataSetListWriter.h"
#include "standins/dataserver/DatabaseSchema.h"
#include "standins/dataserver/PostgresHelpers.h"
#include "standins/dataserver/ResultReading.h"
#include "standins/dataserver/SqliteHelpers.h"
#include "standins/dataserver/StatementLimits.h"
#include "wireformat/BinaryStorageWriter.h"

#include <QScopeGuard>
#include <QSqlError>
#include <QSqlRecord>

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

void armWatch(const QSqlDatabase &db)
{
    if (t_watched || !RequestDeadline::active())
        return;
    if (pg_conn *pg = pgHandle(db)) {
        PgWatch::arm(pg, RequestDeadline::deadline());
        t_watched = true;
    }
}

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
    const QString text = DatabaseError::textOf(error);
    const QString code = error.nativeErrorCode();
    using Kind = DatabaseError::Kind;
    Kind kind = Kind::Statement;
    if (pg_conn *pg = pgHandle(db))
        kind = pgFailureKind(pg, code, committing);
    else if (sqlite3 *h = sqliteHandle(db))
        kind = sqliteFailureKind(h, code, committing);
    if (kind != Kind::Statement)
        return DatabaseError(text, kind, code);
    return DatabaseError(limit ? limit->reason(text) : text, Kind::Statement, code);
}

Database::~Database()
{
    clientConnections().drop(m_id);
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
        const QString error = DatabaseError::textOf(db.lastError());
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        throw DatabaseError(error, DatabaseError::Kind::Unavailable);
    }
    if (!owner) {
        t_watched = false;
        armWatch(db);
    }
    if (sqlite) {
        setUpSqliteConnection(db, !owner, qint64(m_config.replySize) << 20);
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
        pg_conn *pg = pgHandle(kept);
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
    const QString name = QStringLiteral("rz-client-%1-%2").arg(m_id).arg(counter++);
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
        if (pg_conn *pg = pgHandle(db)) {
            // A lost connection, or one the deadline cut, is opened again by the next request; dropping it
            // rolls back whatever it had begun (and its prepared reads go with it).
            dropIt = !pgConnected(pg) || PgWatch::fired() || RequestDeadline::passed();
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
    if (sqlite3 *h = sqliteHandle(db))
        rollBackSqlite(db, h);
    else if (pg_conn *pg = pgHandle(db))
        pgRollBack(pg);
}

void Database::transaction(const std::function<void()> &body)
{
    const QSqlDatabase db = connection();
    {
        // IMMEDIATE: SQLite takes the write lock now, waiting for it (busy handler) instead of failing when
        // a read would have to become a write.
        const ServerStatement server;
        QSqlQuery q(db);
        if (!q.exec(sqliteHandle(db) ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN")))
            throw failure(db, q.lastError());
    }
    t_inTransaction = true;
    const auto leave = qScopeGuard([] { t_inTransaction = false; });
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
    if (pg_conn *pg = pgHandle(db)) {
        pgCommit(pg);
        return;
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
    sqlite3 *sqlite = sqliteHandle(db);
    pg_conn *pg = pgHandle(db);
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
        pgDeallocate(pg, conn.pgStale);
        conn.pgStale.clear();
        PreparedRead read;
        if (sqlite) {
            // The driver's own preparation, whose statement is then checked: a write is refused before it
            // runs; several statements in one the driver refuses itself.
            read.query = QSqlQuery(db);
            read.query.setForwardOnly(true);
            if (!read.query.prepare(sql))
                throw failure(db, read.query.lastError());
            checkReadOnlySqlite(sqliteStatement(read.query));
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
        if (sqlite3_stmt *stmt = sqliteStatement(q)) {
            error = readSqliteRows(stmt, columns, size, values.data(), writer);
            if (!error.isValid())
                stream = writer.finish();
            return;
        }
        // Numbers and texts go to the writer as the driver gives them (it converts them as convertValue
        // would); dates and times are parsed here.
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
                    values[i] = convertValue(v, columns.at(i).type);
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
        throw DatabaseError(DatabaseError::textOf(q.lastError()));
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
        sqlite3 *sqlite = sqliteHandle(db);
        pg_conn *pg = pgHandle(db);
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
    const QString name = QStringLiteral("rz-owner-%1").arg(m_id);
    {
        QSqlDatabase db = openConnection(name, true);
        try {
            createSchema(db, m_config);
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
    const QString name = QStringLiteral("rz-check-%1").arg(m_id);
    QStringList rows;
    {
        QSqlDatabase db = openConnection(name, true);
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("PRAGMA integrity_check")))
            rows << DatabaseError::textOf(q.lastError());
        while (q.next())
            rows << q.value(0).toString();
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return rows.join(QLatin1Char('\n'));
}
