#pragma once

#include "common/ProjectVersion.h"
#include "common/uFuncoes.h"

#include <QList>
#include <QString>
#include <QStringList>

// Settings of the stand-in data server: command line first, then the INI named by --config.
struct ServerConfig
{
    enum class Backend
    {
        Sqlite,
        Postgres
    };

    struct PgConnection
    {
        QString usuario;
        QString senha; // empty: libpq's own means (PGPASSWORD, ~/.pgpass)
    };

    quint16 port = 540;
    // Loopback unless the settings open it to the network: the server runs whatever SQL it is sent.
    QString host = QStringLiteral("127.0.0.1");
    Backend backend = Backend::Sqlite;
    QString sqlitePath;
    QString pgHost = QStringLiteral("127.0.0.1");
    int pgPort = 5432;
    QString pgBanco = QStringLiteral("rodarezuror");
    PgConnection pgDono;    // creates the schema once
    PgConnection pgCliente; // runs every request
    QString versao = QStringLiteral(RZ_PROJECT_VERSION);
    QString prefixoCartao = PrefixoCartaoPadrao();
    QList<int> adendosSenha;
    int threads = 16;
    // What one client may hold. Connections beyond the cap are answered 503 at once; a request's line,
    // headers and body must arrive within prazoPedido, with no pause longer than esperaLeitura; a reply must
    // leave within prazoResposta, no send waiting longer than esperaEscrita.
    int conexoes = 256;
    int prazoPedido = 30;
    int esperaLeitura = 10;
    int esperaEscrita = 10;
    int prazoResposta = 60;
    int ocioso = 5; // seconds a kept-alive connection may wait for its next request
    int pedidosPorConexao = 100;
    int maxCabecalhos = 100;    // header lines
    int tamanhoCabecalhos = 64; // KiB: request line and headers together
    int tamanhoCorpo = 64;      // MiB
    // MiB that the bodies of all requests in flight may take together, each counted three times its size
    // (the bytes and the statement's text decoded from them).
    int memoriaCorpos = 256;
    // Client statements: seconds each may run, and MiB of row data a reply may carry.
    int tempoComando = 30;
    int tamanhoResposta = 64;
    // Seconds all the database work of one request may take from its arrival; past it nothing is committed
    // and the client is told. Below the client's reply time-out (60 s), so that an answer always arrives.
    int prazoBanco = 40;
    bool seedDemo = true;
    bool verbose = false;
    // --check: the SQLite file's integrity check, then the program ends.
    bool verificar = false;
    // --time-sql: runs one statement this many times straight on the database and prints the median.
    QString medirSql;
    int repeticoes = 0;

    static QString defaultSqlitePath();
    static QString usage();
    // Fills from argv (arguments()[0] is the program); false with a message in erro when something is wrong.
    bool parseArguments(const QStringList &args, QString &erro, bool &ajuda);
    bool loadIni(const QString &path, QString &erro);
};
