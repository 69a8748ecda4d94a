#pragma once

#include "standins/dataserver/QueryResult.h"
#include "standins/dataserver/ServerConfig.h"
#include "standins/dataserver/StatementLimits.h"

#include <QDate>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>
#include <functional>
#include <stdexcept>

// A statement failed. Comando: the statement's own error, its text the database's message, told to the
// client. The other kinds are the database being away, full or lost in the middle of a commit: the text is
// the driver's (host and port included) and goes to the server's log only.
class DatabaseError : public std::runtime_error
{
public:
    enum class Tipo
    {
        Comando,
        Indisponivel, // nothing was written
        SemEspaco,    // nothing was written: the disk is full
        Incerto       // the commit was sent and its answer lost: it may have been written
    };
    explicit DatabaseError(const QString &mensagem, Tipo tipo = Tipo::Comando, QString codigo = {})
        : std::runtime_error(mensagem.toStdString()), m_mensagem(mensagem), m_tipo(tipo),
          m_codigo(std::move(codigo))
    {}
    QString mensagem() const { return m_mensagem; }
    Tipo tipo() const { return m_tipo; }
    // The database's error code (PostgreSQL's SQLSTATE, SQLite's result code), when it gave one.
    QString codigo() const { return m_codigo; }

    // The kind of a PostgreSQL SQLSTATE and of an SQLite result code; confirmando: the failure came from
    // COMMIT.
    static Tipo doEstadoPg(const QString &sqlstate);
    static Tipo doCodigoSqlite(int codigo, bool confirmando);

private:
    QString m_mensagem;
    Tipo m_tipo;
    QString m_codigo;
};

// The database behind the server. Each calling thread gets its own client connection (Qt SQL connections
// belong to the thread that opened them); statements from the wire run there with the client's rights only.
class Database
{
public:
    explicit Database(ServerConfig config);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Creates the schema on an empty database and seeds the demo data, through the owner's connection.
    void prepara();
    // SQLite's integrity_check through a connection that knows the date collation: "ok" or the problems.
    QString verificaIntegridade();

    ServerConfig::Backend backend() const { return m_config.backend; }

    // Client statements: text as the client sent it, each under the time limit. consulta runs reads only
    // and caps the reply's size.
    QueryResult consulta(const QString &sql);
    // The query's rows written straight into a data set's binary storage stream as the forward-only query
    // yields them, with no table in between.
    QByteArray consultaBinaria(const QString &sql, const QString &nome);
    int comando(const QString &sql);
    // The statement through the driver alone (run, every value fetched), nothing converted: the rows read.
    qsizetype consultaCrua(const QString &sql);

    // One request's database work: the deadline of its round trips, counted from the request's arrival
    // ([Servidor] PrazoBanco), and at its end the connection brought back to a clean state.
    class Pedido
    {
    public:
        explicit Pedido(Database &banco);
        ~Pedido();
        Pedido(const Pedido &) = delete;
        Pedido &operator=(const Pedido &) = delete;

    private:
        Database &m_banco;
        RequestDeadline m_prazo;
    };

    // Server-built statements with bound values.
    QSqlQuery executa(const QString &sql, const QVariantList &valores);
    // Runs corpo's statements in one write transaction and commits it. Nothing is taken as written before
    // the COMMIT succeeded: a failure rolls back and throws (Incerto when the database was lost during the
    // COMMIT itself).
    void transacao(const std::function<void()> &corpo);
    // Inserts a row of AUTORIZACOES (the columns after AUTORIZACAO, in table order) under the next
    // authorization number, drawn by the database itself; returns that number.
    int insereAutorizacao(const QVariantList &valores);
    // Brings the thread's connection back to a clean state after a request (no transaction left open); a
    // connection the deadline stopped is dropped.
    void liberaConexao() const;

    QSqlDatabase conexao();
    // Every row of the query; with a limit, the reply's size is counted as the rows come.
    static QueryResult leResultado(QSqlQuery &query, ServerConfig::Backend backend,
                                   ReplyLimit *limite = nullptr);
    // The columns of an executed query; declarado[i] is false for an SQLite column without a declared type,
    // which its values type.
    static QList<QueryResult::Coluna> leColunas(QSqlQuery &query, ServerConfig::Backend backend,
                                                QList<bool> &declarado);
    // Date forms of the wire: month/day/year as DataSQL writes it, and ISO year-month-day.
    static QDate leData(const QString &texto);

private:
    // Runs a client query forward-only, read-only and under the time limit, and hands its rows to leitura
    // with the reply's size cap; an error, or a statement that gives no rows, throws DatabaseError.
    void executaConsulta(const QString &sql, const std::function<void(QSqlQuery &, ReplyLimit &)> &leitura);
    QSqlDatabase abre(const QString &nome, bool dono);
    // What a failed statement means for the client (DatabaseError's kinds); limite words a client
    // statement's own time-out.
    static DatabaseError falha(const QSqlDatabase &db, const QSqlError &erro,
                               const TimeLimit *limite = nullptr, bool confirmando = false);
    static void confirma(const QSqlDatabase &db);
    static void desfaz(const QSqlDatabase &db);
    void criaEsquema(QSqlDatabase &db) const;
    QString sqlTempoPg() const;

    ServerConfig m_config;
    quint64 m_id;
    static std::atomic<quint64> s_proximoId;
};
