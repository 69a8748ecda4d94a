#include "standins/dataserver/StatementLimits.h"

#include "standins/dataserver/DatabaseError.h"

#include <libpq-fe.h>
#include <sqlite3.h>
#include <sys/socket.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <thread>

using Clock = std::chrono::steady_clock;

namespace {
struct ThreadDeadline
{
    bool active = false;
    Clock::time_point deadline;
};
thread_local ThreadDeadline t_statement; // the client statement's time limit
thread_local ThreadDeadline t_request;   // the request's deadline
thread_local int t_pauses = 0;

bool requestExpired(Clock::time_point now)
{
    return t_request.active && t_pauses == 0 && now > t_request.deadline;
}

// Runs every few thousand virtual-machine steps of a statement on this thread's client connection.
int progressHandler(void * /*context*/)
{
    const Clock::time_point now = Clock::now();
    if (requestExpired(now))
        return 1;
    if (!t_statement.active)
        return 0;
    if (Cancellation *c = currentCancellation(); c && c->requested())
        return 1;
    return now > t_statement.deadline ? 1 : 0;
}

// Another connection holds the lock: wait a little and try again, until the request's deadline (outside a
// request, the schema's set-up at start, 15 s).
thread_local Clock::time_point t_waitStart;
int busyHandler(void * /*context*/, int attempts)
{
    const Clock::time_point now = Clock::now();
    if (attempts == 0)
        t_waitStart = now;
    const Clock::time_point limit =
        t_request.active ? t_request.deadline : t_waitStart + std::chrono::seconds(15);
    if (now >= limit)
        return 0;
    const auto pause =
        std::min<Clock::duration>(std::chrono::milliseconds(attempts < 10 ? 1 : 10), limit - now);
    std::this_thread::sleep_for(pause);
    return 1;
}

// Cancel requests under way: each waits for the server on a thread of its own. A frozen server answers none
// of them, so past a handful more are not sent (dropping the connection is what ends the request anyway).
std::atomic<int> cancelsInFlight{0};

void cancelInBackground(std::shared_ptr<PGcancel> cancel)
{
    if (!cancel)
        return;
    if (cancelsInFlight.fetch_add(1) >= 32) {
        cancelsInFlight.fetch_sub(1);
        return;
    }
    std::thread([cancel = std::move(cancel)] {
        char error[256];
        PQcancel(cancel.get(), error, sizeof error);
        cancelsInFlight.fetch_sub(1);
    }).detach();
}

class Watchdog
{
public:
    static Watchdog &instance()
    {
        static Watchdog v;
        return v;
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> t(m_lock);
            m_stopping = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;

    quint64 arm(int fd, std::shared_ptr<PGcancel> cancel, Clock::time_point deadline)
    {
        std::lock_guard<std::mutex> t(m_lock);
        const quint64 id = ++m_lastId;
        m_watched.emplace(id, Watched{fd, std::move(cancel), deadline, false});
        // Deadlines come in the order of the requests: the watch is woken only when it sleeps past this one.
        if (deadline < m_wakeAt)
            m_changed.notify_all();
        return id;
    }
    // The socket is shut down under the lock only, so after this returns it is never touched again.
    bool disarm(quint64 id)
    {
        std::lock_guard<std::mutex> t(m_lock);
        const auto it = m_watched.find(id);
        if (it == m_watched.end())
            return false;
        const bool fired = it->second.fired;
        m_watched.erase(it);
        return fired;
    }
    bool fired(quint64 id)
    {
        std::lock_guard<std::mutex> t(m_lock);
        const auto it = m_watched.find(id);
        return it != m_watched.end() && it->second.fired;
    }

private:
    struct Watched
    {
        int fd;
        std::shared_ptr<PGcancel> cancel;
        Clock::time_point deadline;
        bool fired;
    };

    Watchdog() : m_thread([this] { run(); }) {}

    void run()
    {
        std::unique_lock<std::mutex> t(m_lock);
        while (!m_stopping) {
            const Clock::time_point now = Clock::now();
            Clock::time_point next = Clock::time_point::max();
            for (auto &[id, v] : m_watched) {
                if (v.fired)
                    continue;
                if (v.deadline <= now) {
                    v.fired = true;
                    ::shutdown(v.fd, SHUT_RDWR);
                    cancelInBackground(std::move(v.cancel));
                } else {
                    next = std::min(next, v.deadline);
                }
            }
            m_wakeAt = next;
            if (next == Clock::time_point::max())
                m_changed.wait(t);
            else
                m_changed.wait_until(t, next);
        }
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::map<quint64, Watched> m_watched;
    quint64 m_lastId = 0;
    Clock::time_point m_wakeAt = Clock::time_point::max();
    bool m_stopping = false;
    std::thread m_thread;
};

thread_local quint64 t_watchId = 0;
thread_local bool t_fired = false;

QString readOnlyMessage()
{
    return QStringLiteral("Pesquisar só executa consultas (leitura); o comando não foi executado");
}
} // namespace

void Cancellation::request()
{
    m_requested.store(true, std::memory_order_relaxed);
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_action)
        m_action();
}

void Cancellation::setAction(std::function<void()> action)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_action = std::move(action);
}

Cancellation *&currentCancellation()
{
    thread_local Cancellation *current = nullptr;
    return current;
}

RequestDeadline::RequestDeadline(Clock::time_point deadline)
{
    t_request.active = true;
    t_request.deadline = deadline;
    t_fired = false;
}

RequestDeadline::~RequestDeadline()
{
    t_request.active = false;
}

bool RequestDeadline::active()
{
    return t_request.active;
}

Clock::time_point RequestDeadline::deadline()
{
    return t_request.deadline;
}

bool RequestDeadline::passed()
{
    return t_request.active && Clock::now() > t_request.deadline;
}

qint64 RequestDeadline::remainingMs(qint64 fallback)
{
    if (!t_request.active)
        return fallback;
    const auto remaining =
        std::chrono::duration_cast<std::chrono::milliseconds>(t_request.deadline - Clock::now()).count();
    return std::max<qint64>(remaining, 0);
}

RequestDeadline::Pause::Pause()
{
    ++t_pauses;
}

RequestDeadline::Pause::~Pause()
{
    --t_pauses;
}

void PgWatch::arm(pg_conn *pg, Clock::time_point deadline)
{
    Watchdog &v = Watchdog::instance();
    if (t_watchId)
        t_fired = v.disarm(t_watchId) || t_fired;
    t_watchId = v.arm(PQsocket(pg), std::shared_ptr<PGcancel>(PQgetCancel(pg), PQfreeCancel), deadline);
}

bool PgWatch::disarm()
{
    if (t_watchId)
        t_fired = Watchdog::instance().disarm(t_watchId) || t_fired;
    t_watchId = 0;
    const bool fired = t_fired;
    t_fired = false;
    return fired;
}

bool PgWatch::fired()
{
    return t_fired || (t_watchId && Watchdog::instance().fired(t_watchId));
}

TimeLimit::TimeLimit(sqlite3 *sqlite, pg_conn *pg, int seconds)
    : m_deadline(std::chrono::steady_clock::now() + std::chrono::seconds(seconds)), m_seconds(seconds),
      m_sqlite(sqlite != nullptr)
{
    if (sqlite) {
        t_statement.active = true;
        t_statement.deadline = m_deadline;
    }
    Cancellation *c = currentCancellation();
    if (!c)
        return;
    if (sqlite) {
        c->setAction([sqlite] { sqlite3_interrupt(sqlite); });
    } else if (pg) {
        // Not waited for: the connection thread that asks must not hang on a server that does not answer.
        std::shared_ptr<PGcancel> cancel(PQgetCancel(pg), PQfreeCancel);
        c->setAction([cancel] { cancelInBackground(cancel); });
    }
    if (c->requested())
        c->request();
}

TimeLimit::~TimeLimit()
{
    t_statement.active = false;
    if (Cancellation *c = currentCancellation())
        c->setAction({});
}

QString TimeLimit::reason(const QString &databaseMessage) const
{
    if (Cancellation *c = currentCancellation(); c && c->requested())
        return QStringLiteral("o cliente desconectou; comando interrompido");
    // PostgreSQL's statement_timeout says so itself; SQLite only says "interrupted".
    if (m_sqlite && std::chrono::steady_clock::now() > m_deadline)
        return QStringLiteral("o comando passou do tempo máximo de %1 s e foi interrompido").arg(m_seconds);
    return databaseMessage;
}

void TimeLimit::waitForLocks(sqlite3 *h)
{
    sqlite3_busy_handler(h, busyHandler, nullptr);
}

void TimeLimit::setUpSqlite(sqlite3 *h, qint64 maxLength)
{
    sqlite3_progress_handler(h, 4000, progressHandler, nullptr);
    // One value may not hold more than a whole reply may.
    sqlite3_limit(h, SQLITE_LIMIT_LENGTH, static_cast<int>(std::min<qint64>(maxLength, 1000000000)));
    // The one-argument form answers a tokenizer's address, the two-argument form installs one.
    sqlite3_db_config(h, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, nullptr);
    sqlite3_db_config(h, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_db_config(h, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
}

void checkReadOnlySqlite(sqlite3_stmt *statement)
{
    if (statement && sqlite3_stmt_readonly(statement) == 0)
        throw DatabaseError(readOnlyMessage());
}

void checkReadOnlyPg(pg_conn *pg, const QByteArray &name, const QString &sql)
{
    // The extended protocol takes one statement only, so a write cannot follow the read; the statement is
    // parsed, not run. Pesquisar then runs it in a read-only transaction.
    std::unique_ptr<PGresult, void (*)(PGresult *)> r(
        PQprepare(pg, name.constData(), sql.toUtf8().constData(), 0, nullptr), PQclear);
    if (!r || PQresultStatus(r.get()) != PGRES_COMMAND_OK) {
        const char *primary = r ? PQresultErrorField(r.get(), PG_DIAG_MESSAGE_PRIMARY) : nullptr;
        throw DatabaseError(QString::fromUtf8(primary ? primary : PQerrorMessage(pg)).trimmed());
    }
}

void ReplyLimit::add(const QVariant &value)
{
    if (value.isNull())
        return;
    // The held value's size, read in place: copying it out of the variant showed in a large reply's profile.
    switch (value.typeId()) {
    case QMetaType::QString:
        add(static_cast<const QString *>(value.constData())->size());
        break;
    case QMetaType::QByteArray:
        add(static_cast<const QByteArray *>(value.constData())->size());
        break;
    default:
        add(8);
        break;
    }
}

void ReplyLimit::add(qint64 units)
{
    m_used += units;
    if (m_used > m_maximum)
        throw DatabaseError(QStringLiteral("a resposta passa do limite de %1 MiB; restrinja a consulta")
                                .arg(m_maximum >> 20));
}
