#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>

#include <memory>

// Starts a server program and waits for the line that names its port (the first capture of portLine on its
// standard output). Returns the port, or 0 with a reason in error when the program exits or names no port in
// time. The program ends with the test process, so a crashed test leaves no server running.
quint16 startServerProcess(QProcess &process, const QString &program, const QStringList &args,
                           const QRegularExpression &portLine, QString &error, int timeoutMs = 30000);

// A standin-updateserver process serving folder on a free port, pausing 100 ms between a client's pieces as
// the real one waits for a name; 0 when it did not start.
quint16 startUpdateServer(QProcess &process, const QString &folder, const QStringList &extra = {});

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
    // False with a reason in erro; the PostgreSQL back end resets its tables first. ajustes: more settings
    // for the server's INI ("Servidor/PrazoPedido" -> 2).
    bool inicia(Backend backend, QString &erro, const QStringList &extras = {},
                const QVariantMap &ajustes = {});
    // A second server on the database of a running one (the same SQLite file or PostgreSQL database).
    bool iniciaNoBancoDe(const TestServer &outro, Backend backend, QString &erro);
    void para();
    quint16 porta() const { return m_porta; }
    QString arquivoBanco() const { return m_dir.filePath(QStringLiteral("teste.sqlite")); }

    // Holds, from a connection of its own, what an operator's open transaction would: SQLite's write lock on
    // this server's file, or (PostgreSQL, as the owner) an exclusive lock on AUTORIZACOES; for ms
    // milliseconds, then rolls back. Blocks; false with a reason in erro when the lock was not taken.
    bool travaAutorizacoes(Backend backend, int ms, QString &erro) const;
    // What the server wrote to its standard error so far.
    QByteArray erros();

    static bool postgresConfigurado();
    // One statement on the PostgreSQL database through the owner's role.
    static bool executaComoDono(const QString &sql, QString &erro);
    static QString executavel();

private:
    static bool zeraPostgres(QString &erro);

    bool iniciaProcesso(const QStringList &args, QString &erro);

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_processo;
    quint16 m_porta = 0;
};
