#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A stand-in server program a test starts. The server names its port and process id in a port file
// (--port-file): under Wine the servers are the Linux build's programs, whose standard output reaches no pipe
// of the Windows test. The server ends with stop(), with this object, or (where the system offers the tie)
// with the test process.
class ServerProcess
{
public:
    ServerProcess() = default;
    ~ServerProcess();
    ServerProcess(const ServerProcess &) = delete;
    ServerProcess &operator=(const ServerProcess &) = delete;

    // Starts program with args and --port-file and waits until the server names its port. Returns the port,
    // or 0 with a reason in error when the program ends or names none in time.
    quint16 start(const QString &program, const QStringList &args, QString &error, int timeoutMs = 30000);
    // Ends the server and waits until it is gone.
    void stop();
    // What the server wrote to its standard error since the last call, waiting up to ms for more when
    // nothing is there. Under Wine a Linux program's standard error reaches the test's own, not this.
    QByteArray readErrors(int ms = 0);
    // Whether readErrors() sees the server's standard error on this system.
    static bool passesErrors();

private:
    bool launch(const QString &program, const QStringList &args, QString &error);
    bool running();

    QProcess m_process;
    QTemporaryDir m_dir{temporaryTemplate()};
    qint64 m_pid = 0; // the server's own, from the port file
    static QString temporaryTemplate();
};

// A file or folder name as the server program sees it. Under Wine the servers are the Linux build's programs,
// which need the Unix name of a Windows path; elsewhere the name is unchanged.
QString serverPath(const QString &path);

// Whether this test runs under Wine, for the few cases where Wine's libraries differ from Windows' own.
bool runsUnderWine();

// Adds the CA certificate of a PEM file to the system's trusted roots for this account until the object
// goes, where a test may do so without asking anyone: under Wine. Elsewhere (Linux's store needs root,
// Windows asks the user in a window) it adds nothing and says why in error.
class ScopedSystemRoot
{
public:
    explicit ScopedSystemRoot(const QString &pemFile);
    ~ScopedSystemRoot();
    ScopedSystemRoot(const ScopedSystemRoot &) = delete;
    ScopedSystemRoot &operator=(const ScopedSystemRoot &) = delete;
    bool added() const { return !m_der.isEmpty(); }
    QString error;

private:
    QByteArray m_der;
};
