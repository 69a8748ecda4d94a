#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>

struct sqlite3;
struct sqlite3_stmt;
struct pg_conn;

// Lets another thread stop the statement a request runs (its client left). Made when the request has arrived
// whole, before it waits for a database connection set: its deadline counts from then.
class Cancellation
{
public:
    Cancellation() : m_start(std::chrono::steady_clock::now()) {}
    std::chrono::steady_clock::time_point start() const { return m_start; }
    void request();
    bool requested() const { return m_requested.load(std::memory_order_relaxed); }
    // What stops the running statement; empty once it ended.
    void setAction(std::function<void()> action);

private:
    std::chrono::steady_clock::time_point m_start;
    std::atomic<bool> m_requested{false};
    std::mutex m_lock;
    std::function<void()> m_action;
};

// The cancellation of the request the calling thread works for; null outside a request.
Cancellation *&currentCancellation();

// The deadline of the request the calling thread serves: all its database round trips end by then, or are
// stopped (SQLite: the busy and progress handlers; PostgreSQL: PgWatch). Installed for one request's length.
class RequestDeadline
{
public:
    explicit RequestDeadline(std::chrono::steady_clock::time_point deadline);
    ~RequestDeadline();
    RequestDeadline(const RequestDeadline &) = delete;
    RequestDeadline &operator=(const RequestDeadline &) = delete;

    static bool active();
    static std::chrono::steady_clock::time_point deadline();
    static bool passed();
    // Milliseconds left (at least 0); without a deadline, fallback.
    static qint64 remainingMs(qint64 fallback);

    // While it lives, the deadline does not interrupt SQLite: a COMMIT under way ends either way.
    class Pause
    {
    public:
        Pause();
        ~Pause();
        Pause(const Pause &) = delete;
        Pause &operator=(const Pause &) = delete;
    };
};

// Watches the PostgreSQL connection of each request at work. libpq blocks inside the
// driver's calls; when the request's deadline passes first, the connection's socket is shut down (the call
// returns with an error at once and the connection is dropped) and a cancel request is sent, from a thread of
// its own since a frozen server does not answer it.
class PgWatch
{
public:
    // The calling thread's connection, until disarm(); arming again replaces the socket watched.
    static void arm(pg_conn *pg, std::chrono::steady_clock::time_point deadline);
    // Ends the watch; true when the deadline had passed and the socket was shut down.
    static bool disarm();
    // The deadline stopped the thread's connection in this request.
    static bool fired();
};

// One client statement under the time limit: on SQLite a progress handler stops it at the deadline, on
// PostgreSQL statement_timeout does (set by the caller); either stops when the request is cancelled.
class TimeLimit
{
public:
    TimeLimit(sqlite3 *sqlite, pg_conn *pg, int seconds);
    ~TimeLimit();
    TimeLimit(const TimeLimit &) = delete;
    TimeLimit &operator=(const TimeLimit &) = delete;

    // The text for a statement that failed: why it was stopped, or the database's own message.
    QString reason(const QString &databaseMessage) const;

    // Installs the progress handler and the per-value length cap on a client connection.
    static void setUpSqlite(sqlite3 *h, qint64 maxLength);
    // Waits for another connection's lock until the request's deadline (15 s outside a request).
    static void waitForLocks(sqlite3 *h);

private:
    std::chrono::steady_clock::time_point m_deadline;
    int m_seconds;
    bool m_sqlite;
};

// Statements from Pesquisar must only read; checked once prepared, before anything runs. The text is the
// database's own message or says that only reads are served. SQLite: the statement the driver prepared
// (several statements in one the driver refuses itself). PostgreSQL: prepared as the session's statement
// `name`, which takes one statement only.
void checkReadOnlySqlite(sqlite3_stmt *statement);
void checkReadOnlyPg(pg_conn *pg, const QByteArray &name, const QString &sql);

// Counts the row data of a reply against its cap; throws DatabaseError past it.
class ReplyLimit
{
public:
    explicit ReplyLimit(qint64 maximum) : m_maximum(maximum) {}
    void add(const QVariant &value);
    // A value of that many bytes or UTF-16 units.
    void add(qint64 units);

private:
    qint64 m_maximum;
    qint64 m_used = 0;
};
