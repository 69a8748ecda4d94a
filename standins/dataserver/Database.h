#pragma once

#include "standins/dataserver/DatabaseError.h"
#include "standins/dataserver/QueryResult.h"
#include "standins/dataserver/ServerConfig.h"
#include "standins/dataserver/StatementLimits.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>
#include <functional>
#include <memory>

struct ClientConnections;

// The database behind the server: its connections and the statements run on them. Statements from the wire
// run on a client connection with the client's rights only: one of the connection set the calling thread
// holds, else one the thread opened for itself. The schema is DatabaseSchema's; what SQLite and PostgreSQL
// each need beyond Qt's driver, SqliteHelpers' and PostgresHelpers'.
class Database
{
public:
    explicit Database(ServerConfig config);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Creates the schema on an empty database and seeds the demo data, through the owner's connection.
    void setUp();
    // SQLite's integrity_check through a connection that knows the date collation: "ok" or the problems.
    QString checkIntegrity();

    ServerConfig::Backend backend() const { return m_config.backend; }

    // Client statements: text as the client sent it, each under the time limit. query runs reads only
    // and caps the reply's size.
    QueryResult query(const QString &sql);
    // The query's rows written straight into a data set's binary storage stream as the forward-only query
    // yields them, with no table in between.
    QByteArray queryBinaryStorage(const QString &sql, const QString &name);
    int command(const QString &sql);
    // The statement through the driver alone (run, every value fetched), nothing converted: the rows read.
    qsizetype queryRaw(const QString &sql);

    // One request's database work: the deadline of its round trips, counted from the request's arrival
    // ([Servidor] PrazoBanco), and at its end the connection brought back to a clean state.
    class RequestScope
    {
    public:
        explicit RequestScope(Database &database);
        ~RequestScope();
        RequestScope(const RequestScope &) = delete;
        RequestScope &operator=(const RequestScope &) = delete;

    private:
        Database &m_database;
        RequestDeadline m_deadline;
    };

    // Client connections and the reads prepared on them, opened on first use and closed with the set. A set
    // is used by one thread at a time, any thread: the server keeps one per statement it runs at once and
    // lends it to the thread that serves a request, for that request.
    class ConnectionSet
    {
    public:
        ConnectionSet();
        ~ConnectionSet();
        ConnectionSet(const ConnectionSet &) = delete;
        ConnectionSet &operator=(const ConnectionSet &) = delete;

        // While it lives, the calling thread's client statements run on the set's connections.
        class Use
        {
        public:
            explicit Use(ConnectionSet &set);
            ~Use();
            Use(const Use &) = delete;
            Use &operator=(const Use &) = delete;

        private:
            ClientConnections *m_previous;
        };

    private:
        std::unique_ptr<ClientConnections> m_connections;
    };

    // Server-built statements with bound values.
    QSqlQuery run(const QString &sql, const QVariantList &values);
    // Runs body's statements in one write transaction and commits it. Nothing is taken as written before
    // the COMMIT succeeded: a failure rolls back and throws (Uncertain when the database was lost during the
    // COMMIT itself).
    void transaction(const std::function<void()> &body);
    // Inserts a row of AUTORIZACOES (the columns after AUTORIZACAO, in table order) under the next
    // authorization number, drawn by the database itself; returns that number.
    int insertAuthorization(const QVariantList &values);
    // Brings the thread's connection back to a clean state after a request (no transaction left open); a
    // connection the deadline stopped is dropped.
    void releaseConnection() const;

    QSqlDatabase connection();

private:
    // Runs a client query forward-only, read-only and under the time limit, and hands its rows to reading
    // with the reply's size cap; an error, or a statement that gives no rows, throws DatabaseError. The
    // statement is prepared once per connection and text (the last 32 texts are kept); a statement that
    // fails is let go, and all of them go with their connection.
    // reading sets its QSqlError when it fetched rows past the driver and a fetch failed.
    using Reading = std::function<void(QSqlQuery &, ReplyLimit &, QSqlError &)>;
    void runQuery(const QString &sql, const Reading &reading);
    // runQuery's one attempt on the statement prepared for sql on this connection (prepared and checked first
    // when there is none); kept: the statement was already there.
    void runPrepared(const QString &sql, const Reading &reading, bool &kept);
    QSqlDatabase openConnection(const QString &name, bool owner);
    // What a failed statement means for the client (DatabaseError's kinds); limit words a client
    // statement's own time-out.
    static DatabaseError failure(const QSqlDatabase &db, const QSqlError &error,
                                 const TimeLimit *limit = nullptr, bool committing = false);
    static void commitTransaction(const QSqlDatabase &db);
    static void rollBack(const QSqlDatabase &db);
    QString pgTimeoutSql() const;

    ServerConfig m_config;
    quint64 m_id;
    static std::atomic<quint64> s_nextId;
};
