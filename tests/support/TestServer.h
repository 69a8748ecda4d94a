#pragma once

#include "tests/support/ServerPlatform.h"

#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>

#include <memory>

// A standin-updateserver process serving folder on a free port, pausing 100 ms between a client's pieces as
// the real one waits for a name; 0 when it did not start.
quint16 startUpdateServer(ServerProcess &process, const QString &folder, const QStringList &extra = {});

// A standin-dataserver process on loopback, on a free port, with a fresh SQLite file or the PostgreSQL
// database named by the RZ_PG_* environment (RZ_PG=1 turns those cases on).
class TestServer
{
public:
    enum class Backend
    {
        Sqlite,
        Postgres
    };

    ~TestServer();
    // False with a reason in error; the PostgreSQL back end resets its tables first. settings: more settings
    // for the server's INI ("Servidor/PrazoPedido" -> 2).
    bool start(Backend backend, QString &error, const QStringList &extraArgs = {},
               const QVariantMap &settings = {});
    // A second server on the database of a running one (the same SQLite file or PostgreSQL database).
    bool startOnDatabaseOf(const TestServer &other, Backend backend, QString &error);
    void stop();
    quint16 port() const { return m_port; }
    QString databaseFile() const { return m_dir.filePath(QStringLiteral("teste.sqlite")); }

    // Holds, from a connection of its own, what an operator's open transaction would: SQLite's write lock on
    // this server's file, or (PostgreSQL, as the owner) an exclusive lock on AUTORIZACOES; for ms
    // milliseconds, then rolls back. Blocks; false with a reason in error when the lock was not taken.
    bool lockAuthorizations(Backend backend, int ms, QString &error) const;
    // What the server wrote to its standard error so far.
    QByteArray errors();

    static bool postgresConfigured();
    // One statement on the PostgreSQL database through the owner's role.
    static bool runAsOwner(const QString &sql, QString &error);
    static QString executable();

private:
    static bool resetPostgres(QString &error);

    bool startProcess(const QStringList &args, QString &error);

    QTemporaryDir m_dir;
    std::unique_ptr<ServerProcess> m_process;
    quint16 m_port = 0;
};
