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
class Cancellation
{
public:
    void pede();
    bool pedido() const { return m_pedido.load(std::memory_order_relaxed); }
    // What stops the running statement; empty once it ended.
    void defineAcao(std::function<void()> acao);

private:
    std::atomic<bool> m_pedido{false};
    std::mutex m_trava;
    std::function<void()> m_acao;
};

// The cancellation of the request the calling thread works for; null outside a request.
Cancellation *&cancelamentoAtual();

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
