#include "standins/dataserver/StatementLimits.h"

#include "standins/dataserver/Database.h"

#include <libpq-fe.h>
#include <sqlite3.h>
#include <sys/socket.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <thread>

using Relogio = std::chrono::steady_clock;

namespace {
struct PrazoDaThread
{
    bool ativo = false;
    Relogio::time_point prazo;
};
thread_local PrazoDaThread t_prazo;  // the client statement's time limit
thread_local PrazoDaThread t_pedido; // the request's deadline
thread_local int t_pausas = 0;

bool pedidoVencido(Relogio::time_point agora)
{
    return t_pedido.ativo && t_pausas == 0 && agora > t_pedido.prazo;
}

// Runs every few thousand virtual-machine steps of a statement on this thread's client connection.
int progresso(void * /*contexto*/)
{
    const Relogio::time_point agora = Relogio::now();
    if (pedidoVencido(agora))
        return 1;
    if (!t_prazo.ativo)
        return 0;
    if (Cancellation *c = cancelamentoAtual(); c && c->pedido())
        return 1;
    return agora > t_prazo.prazo ? 1 : 0;
}

// Another connection holds the lock: wait a little and try again, until the request's deadline (outside a
// request, the schema's set-up at start, 15 s).
thread_local Relogio::time_point t_inicioEspera;
int ocupado(void * /*contexto*/, int tentativas)
{
    const Relogio::time_point agora = Relogio::now();
    if (tentativas == 0)
        t_inicioEspera = agora;
    const Relogio::time_point limite =
        t_pedido.ativo ? t_pedido.prazo : t_inicioEspera + std::chrono::seconds(15);
    if (agora >= limite)
        return 0;
    const auto pausa =
        std::min<Relogio::duration>(std::chrono::milliseconds(tentativas < 10 ? 1 : 10), limite - agora);
    std::this_thread::sleep_for(pausa);
    return 1;
}

// Cancel requests under way: each waits for the server on a thread of its own. A frozen server answers none
// of them, so past a handful more are not sent (dropping the connection is what ends the request anyway).
std::atomic<int> cancelamentosEmCurso{0};

void cancelaEmSegundoPlano(std::shared_ptr<PGcancel> cancela)
{
    if (!cancela)
        return;
    if (cancelamentosEmCurso.fetch_add(1) >= 32) {
        cancelamentosEmCurso.fetch_sub(1);
        return;
    }
    std::thread([cancela = std::move(cancela)] {
        char erro[256];
        PQcancel(cancela.get(), erro, sizeof erro);
        cancelamentosEmCurso.fetch_sub(1);
    }).detach();
}

class Vigia
{
public:
    static Vigia &instancia()
    {
        static Vigia v;
        return v;
    }
    ~Vigia()
    {
        {
            std::lock_guard<std::mutex> t(m_trava);
            m_fim = true;
        }
        m_mudou.notify_all();
        m_thread.join();
    }
    Vigia(const Vigia &) = delete;
    Vigia &operator=(const Vigia &) = delete;

    quint64 arma(int soquete, std::shared_ptr<PGcancel> cancela, Relogio::time_point prazo)
    {
        std::lock_guard<std::mutex> t(m_trava);
        const quint64 id = ++m_ultimo;
        m_vigiados.emplace(id, Vigiado{soquete, std::move(cancela), prazo, false});
        // Deadlines come in the order of the requests: the watch is woken only when it sleeps past this one.
        if (prazo < m_acorda)
            m_mudou.notify_all();
        return id;
    }
    // The socket is shut down under the lock only, so after this returns it is never touched again.
    bool desarma(quint64 id)
    {
        std::lock_guard<std::mutex> t(m_trava);
        const auto it = m_vigiados.find(id);
        if (it == m_vigiados.end())
            return false;
        const bool disparou = it->second.disparou;
        m_vigiados.erase(it);
        return disparou;
    }
    bool disparou(quint64 id)
    {
        std::lock_guard<std::mutex> t(m_trava);
        const auto it = m_vigiados.find(id);
        return it != m_vigiados.end() && it->second.disparou;
    }

private:
    struct Vigiado
    {
        int soquete;
        std::shared_ptr<PGcancel> cancela;
        Relogio::time_point prazo;
        bool disparou;
    };

    Vigia() : m_thread([this] { vigia(); }) {}

    void vigia()
    {
        std::unique_lock<std::mutex> t(m_trava);
        while (!m_fim) {
            const Relogio::time_point agora = Relogio::now();
            Relogio::time_point proximo = Relogio::time_point::max();
            for (auto &[id, v] : m_vigiados) {
                if (v.disparou)
                    continue;
                if (v.prazo <= agora) {
                    v.disparou = true;
                    ::shutdown(v.soquete, SHUT_RDWR);
                    cancelaEmSegundoPlano(std::move(v.cancela));
                } else {
                    proximo = std::min(proximo, v.prazo);
                }
            }
            m_acorda = proximo;
            if (proximo == Relogio::time_point::max())
                m_mudou.wait(t);
            else
                m_mudou.wait_until(t, proximo);
        }
    }

    std::mutex m_trava;
    std::condition_variable m_mudou;
    std::map<quint64, Vigiado> m_vigiados;
    quint64 m_ultimo = 0;
    Relogio::time_point m_acorda = Relogio::time_point::max();
    bool m_fim = false;
    std::thread m_thread;
};

thread_local quint64 t_vigiado = 0;
thread_local bool t_disparou = false;

bool soBrancos(const char *p)
{
    for (; p && *p; ++p)
        if (!QChar::isSpace(static_cast<unsigned char>(*p)))
            return false;
    return true;
}

QString somenteLeitura()
{
    return QStringLiteral("Pesquisar só executa consultas (leitura); o comando não foi executado");
}
} // namespace

void Cancellation::pede()
{
    m_pedido.store(true, std::memory_order_relaxed);
    std::lock_guard<std::mutex> trava(m_trava);
    if (m_acao)
        m_acao();
}

void Cancellation::defineAcao(std::function<void()> acao)
{
    std::lock_guard<std::mutex> trava(m_trava);
    m_acao = std::move(acao);
}

Cancellation *&cancelamentoAtual()
{
    thread_local Cancellation *atual = nullptr;
    return atual;
}

RequestDeadline::RequestDeadline(Relogio::time_point prazo)
{
    t_pedido.ativo = true;
    t_pedido.prazo = prazo;
    t_disparou = false;
}

RequestDeadline::~RequestDeadline()
{
    t_pedido.ativo = false;
}

bool RequestDeadline::ativo()
{
    return t_pedido.ativo;
}

Relogio::time_point RequestDeadline::prazo()
{
    return t_pedido.prazo;
}

bool RequestDeadline::passou()
{
    return t_pedido.ativo && Relogio::now() > t_pedido.prazo;
}

qint64 RequestDeadline::restanteMs(qint64 padrao)
{
    if (!t_pedido.ativo)
        return padrao;
    const auto resta =
        std::chrono::duration_cast<std::chrono::milliseconds>(t_pedido.prazo - Relogio::now()).count();
    return std::max<qint64>(resta, 0);
}

RequestDeadline::Pausa::Pausa()
{
    ++t_pausas;
}

RequestDeadline::Pausa::~Pausa()
{
    --t_pausas;
}

void PgWatch::arma(pg_conn *pg, Relogio::time_point prazo)
{
    Vigia &v = Vigia::instancia();
    if (t_vigiado)
        t_disparou = v.desarma(t_vigiado) || t_disparou;
    t_vigiado = v.arma(PQsocket(pg), std::shared_ptr<PGcancel>(PQgetCancel(pg), PQfreeCancel), prazo);
}

bool PgWatch::desarma()
{
    if (t_vigiado)
        t_disparou = Vigia::instancia().desarma(t_vigiado) || t_disparou;
    t_vigiado = 0;
    const bool disparou = t_disparou;
    t_disparou = false;
    return disparou;
}

bool PgWatch::disparou()
{
    return t_disparou || (t_vigiado && Vigia::instancia().disparou(t_vigiado));
}

TimeLimit::TimeLimit(sqlite3 *sqlite, pg_conn *pg, int segundos)
    : m_prazo(std::chrono::steady_clock::now() + std::chrono::seconds(segundos)), m_segundos(segundos),
      m_sqlite(sqlite != nullptr)
{
    if (sqlite) {
        t_prazo.ativo = true;
        t_prazo.prazo = m_prazo;
    }
    Cancellation *c = cancelamentoAtual();
    if (!c)
        return;
    if (sqlite) {
        c->defineAcao([sqlite] { sqlite3_interrupt(sqlite); });
    } else if (pg) {
        // Not waited for: the connection thread that asks must not hang on a server that does not answer.
        std::shared_ptr<PGcancel> cancela(PQgetCancel(pg), PQfreeCancel);
        c->defineAcao([cancela] { cancelaEmSegundoPlano(cancela); });
    }
    if (c->pedido())
        c->pede();
}

TimeLimit::~TimeLimit()
{
    t_prazo.ativo = false;
    if (Cancellation *c = cancelamentoAtual())
        c->defineAcao({});
}

QString TimeLimit::motivo(const QString &mensagemDoBanco) const
{
    if (Cancellation *c = cancelamentoAtual(); c && c->pedido())
        return QStringLiteral("o cliente desconectou; comando interrompido");
    // PostgreSQL's statement_timeout says so itself; SQLite only says "interrupted".
    if (m_sqlite && std::chrono::steady_clock::now() > m_prazo)
        return QStringLiteral("o comando passou do tempo máximo de %1 s e foi interrompido").arg(m_segundos);
    return mensagemDoBanco;
}

void TimeLimit::esperaTravas(sqlite3 *h)
{
    sqlite3_busy_handler(h, ocupado, nullptr);
}

void TimeLimit::preparaSqlite(sqlite3 *h, qint64 tamanhoMaximo)
{
    sqlite3_progress_handler(h, 4000, progresso, nullptr);
    // One value may not hold more than a whole reply may.
    sqlite3_limit(h, SQLITE_LIMIT_LENGTH, static_cast<int>(std::min<qint64>(tamanhoMaximo, 1000000000)));
    // The one-argument form answers a tokenizer's address, the two-argument form installs one.
    sqlite3_db_config(h, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, nullptr);
    sqlite3_db_config(h, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_db_config(h, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
}

void verificaLeituraSqlite(sqlite3 *h, const QString &sql)
{
    const QByteArray texto = sql.toUtf8();
    sqlite3_stmt *st = nullptr;
    const char *resto = nullptr;
    if (sqlite3_prepare_v2(h, texto.constData(), static_cast<int>(texto.size()), &st, &resto) != SQLITE_OK)
        throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(h)));
    const bool leitura = st == nullptr || sqlite3_stmt_readonly(st) != 0;
    const bool varios = !soBrancos(resto);
    sqlite3_finalize(st);
    if (!leitura && !varios)
        throw DatabaseError(somenteLeitura());
}

void verificaLeituraPg(pg_conn *pg, const QString &sql)
{
    // The extended protocol takes one statement only, so a write cannot follow the read; the statement is
    // parsed, not run. Pesquisar then runs it in a read-only transaction.
    std::unique_ptr<PGresult, void (*)(PGresult *)> r(PQprepare(pg, "", sql.toUtf8().constData(), 0, nullptr),
                                                      PQclear);
    if (!r || PQresultStatus(r.get()) != PGRES_COMMAND_OK) {
        const char *primaria = r ? PQresultErrorField(r.get(), PG_DIAG_MESSAGE_PRIMARY) : nullptr;
        throw DatabaseError(QString::fromUtf8(primaria ? primaria : PQerrorMessage(pg)).trimmed());
    }
}

void ReplyLimit::soma(const QVariant &valor)
{
    if (valor.isNull())
        return;
    switch (valor.typeId()) {
    case QMetaType::QString:
        m_usado += valor.toString().size();
        break;
    case QMetaType::QByteArray:
        m_usado += valor.toByteArray().size();
        break;
    default:
        m_usado += 8;
        break;
    }
    if (m_usado > m_maximo)
        throw DatabaseError(
            QStringLiteral("a resposta passa do limite de %1 MiB; restrinja a consulta").arg(m_maximo >> 20));
}
