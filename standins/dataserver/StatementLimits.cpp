#include "StatementLimits.h"

#include "Database.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <memory>

namespace {
struct PrazoDaThread
{
    bool ativo = false;
    std::chrono::steady_clock::time_point prazo;
};
thread_local PrazoDaThread t_prazo;

// Runs every few thousand virtual-machine steps of a client statement on this thread's connection.
int progresso(void * /*contexto*/)
{
    if (!t_prazo.ativo)
        return 0;
    if (Cancellation *c = cancelamentoAtual(); c && c->pedido())
        return 1;
    return std::chrono::steady_clock::now() > t_prazo.prazo ? 1 : 0;
}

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
        std::shared_ptr<PGcancel> cancela(PQgetCancel(pg), PQfreeCancel);
        c->defineAcao([cancela] {
            char erro[256];
            if (cancela)
                PQcancel(cancela.get(), erro, sizeof erro);
        });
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
