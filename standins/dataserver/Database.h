#pragma once

#include "QueryResult.h"
#include "ServerConfig.h"

#include <QDate>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <atomic>
#include <functional>
#include <stdexcept>

class ReplyLimit;

// A statement failed; the text is the database's own message.
class DatabaseError : public std::runtime_error
{
public:
    explicit DatabaseError(const QString &mensagem)
        : std::runtime_error(mensagem.toStdString()), m_mensagem(mensagem)
    {}
    QString mensagem() const { return m_mensagem; }

private:
    QString m_mensagem;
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

    // Server-built statements with bound values.
    QSqlQuery executa(const QString &sql, const QVariantList &valores);
    // Inserts a row of AUTORIZACOES (the columns after AUTORIZACAO, in table order) under the next
    // authorization number, drawn by the database itself; returns that number.
    int insereAutorizacao(const QVariantList &valores);
    // Brings the thread's connection back to a clean state after a request (no transaction left open).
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
    void criaEsquema(QSqlDatabase &db) const;
    QString sqlTempoPg() const;

    ServerConfig m_config;
    quint64 m_id;
    static std::atomic<quint64> s_proximoId;
};
