#pragma once

#include <QString>
#include <QVariant>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>

struct sqlite3;
struct pg_conn;

// Lets the thread that serves a request stop the statement a database worker runs for it (the client left).
// Made when the request has arrived whole and goes to the database workers: its deadline counts from then.
class Cancellation
{
public:
    Cancellation() : m_inicio(std::chrono::steady_clock::now()) {}
    std::chrono::steady_clock::time_point inicio() const { return m_inicio; }
    void pede();
    bool pedido() const { return m_pedido.load(std::memory_order_relaxed); }
    // What stops the running statement; empty once it ended.
    void defineAcao(std::function<void()> acao);

private:
    std::chrono::steady_clock::time_point m_inicio;
    std::atomic<bool> m_pedido{false};
    std::mutex m_trava;
    std::function<void()> m_acao;
};

// The cancellation of the request the calling thread works for; null outside a request.
Cancellation *&cancelamentoAtual();

// The deadline of the request the calling thread serves: all its database round trips end by then, or are
// stopped (SQLite: the busy and progress handlers; PostgreSQL: PgWatch). Installed for one request's length.
class RequestDeadline
{
public:
    explicit RequestDeadline(std::chrono::steady_clock::time_point prazo);
    ~RequestDeadline();
    RequestDeadline(const RequestDeadline &) = delete;
    RequestDeadline &operator=(const RequestDeadline &) = delete;

    static bool ativo();
    static std::chrono::steady_clock::time_point prazo();
    static bool passou();
    // Milliseconds left (at least 0); without a deadline, padrao.
    static qint64 restanteMs(qint64 padrao);

    // While it lives, the deadline does not interrupt SQLite: a COMMIT under way ends either way.
    class Pausa
    {
    public:
        Pausa();
        ~Pausa();
        Pausa(const Pausa &) = delete;
        Pausa &operator=(const Pausa &) = delete;
    };
};

// Watches the PostgreSQL connection of each database worker during a request. libpq blocks inside the
// driver's calls; when the request's deadline passes first, the connection's socket is shut down (the call
// returns with an error at once and the connection is dropped) and a cancel request is sent, from a thread of
// its own since a frozen server does not answer it.
class PgWatch
{
public:
    // The calling thread's connection, until desarma(); arming again replaces the socket watched.
    static void arma(pg_conn *pg, std::chrono::steady_clock::time_point prazo);
    // Ends the watch; true when the deadline had passed and the socket was shut down.
    static bool desarma();
    // The deadline stopped the thread's connection in this request.
    static bool disparou();
};

// One client statement under the time limit: on SQLite a progress handler stops it at the deadline, on
// PostgreSQL statement_timeout does (set by the caller); either stops when the request is cancelled.
class TimeLimit
{
public:
    TimeLimit(sqlite3 *sqlite, pg_conn *pg, int segundos);
    ~TimeLimit();
    TimeLimit(const TimeLimit &) = delete;
    TimeLimit &operator=(const TimeLimit &) = delete;

    // The text for a statement that failed: why it was stopped, or the database's own message.
    QString motivo(const QString &mensagemDoBanco) const;

    // Installs the progress handler and the per-value length cap on a client connection.
    static void preparaSqlite(sqlite3 *h, qint64 tamanhoMaximo);
    // Waits for another connection's lock until the request's deadline (15 s outside a request).
    static void esperaTravas(sqlite3 *h);

private:
    std::chrono::steady_clock::time_point m_prazo;
    int m_segundos;
    bool m_sqlite;
};

// Statements from Pesquisar must only read; checked before anything runs, the text is the database's own
// message or says that only reads are served. A statement of several commands is left to the driver,
// which refuses it before running any.
void verificaLeituraSqlite(sqlite3 *h, const QString &sql);
void verificaLeituraPg(pg_conn *pg, const QString &sql);

// Counts the row data of a reply against its cap; throws DatabaseError past it.
class ReplyLimit
{
public:
    explicit ReplyLimit(qint64 maximo) : m_maximo(maximo) {}
    void soma(const QVariant &valor);

private:
    qint64 m_maximo;
    qint64 m_usado = 0;
};
