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
        QString user;
        QString password; // empty: libpq's own means (PGPASSWORD, ~/.pgpass)
    };

    quint16 port = 540;
    QString portFile; // --port-file: where to write the port and the process id once listening
    // Loopback unless the settings open it to the network: the server runs whatever SQL it is sent.
    QString host = QStringLiteral("127.0.0.1");
    Backend backend = Backend::Sqlite;
    QString sqlitePath;
    QString pgHost = QStringLiteral("127.0.0.1");
    int pgPort = 5432;
    QString pgDatabase = QStringLiteral("rodarezuror");
    PgConnection pgOwner;  // creates the schema once
    PgConnection pgClient; // runs every request
    QString version = QStringLiteral(RZ_PROJECT_VERSION);
    QString cardPrefix = PrefixoCartaoPadrao();
    QList<int> passwordAddends;
    int threads = 16;
    // What one client may hold. Connections beyond the cap are answered 503 at once; a request's line,
    // headers and body must arrive within requestDeadline, with no pause longer than readPause; a reply must
    // leave within replyDeadline, no send waiting longer than writePause.
    int connections = 256;
    int requestDeadline = 30;
    int readPause = 10;
    int writePause = 10;
    int replyDeadline = 60;
    int idle = 5; // seconds a kept-alive connection may wait for its next request
    int requestsPerConnection = 100;
    int maxHeaderLines = 100; // header lines
    int headerSize = 64;      // KiB: request line and headers together
    int bodySize = 64;        // MiB
    // MiB that the bodies of all requests in flight may take together, each counted three times its size
    // (the bytes and the statement's text decoded from them).
    int bodyMemory = 256;
    // Client statements: seconds each may run, and MiB of row data a reply may carry.
    int statementTime = 30;
    int replySize = 64;
    // Seconds all the database work of one request may take from its arrival; past it nothing is committed
    // and the client is told. Below the client's reply time-out (60 s), so that an answer always arrives.
    int databaseDeadline = 40;
    bool seedDemo = true;
    bool verbose = false;
    // --check: the SQLite file's integrity check, then the program ends.
    bool check = false;
    // --time-sql: runs one statement this many times straight on the database and prints the median.
    QString timeSql;
    int repeat = 0;
    // --http-floor (for the benchmark, not in the usage): every request is answered 200 with an empty body by
    // an empty handler, nothing else done; the HTTP layer's own cost.
    bool httpFloor = false;
    // --canned-reply FILE --canned-query SQL (for the benchmarks, not in the usage): a Pesquisar of exactly
    // SQL ("@" read as "%") is answered with FILE's bytes as its body, read once at start; every other
    // request runs as usual. Lets the client's list window be timed on generated replies.
    QString cannedReplyFile;
    QString cannedQuery;

    static QString defaultSqlitePath();
    static QString usage();
    // Fills from argv (arguments()[0] is the program); false with a message in error when something is wrong.
    bool parseArguments(const QStringList &args, QString &error, bool &help);
    bool loadIni(const QString &path, QString &error);
};
