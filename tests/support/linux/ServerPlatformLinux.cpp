/*
 * Runs the server as an ordinary QProcess child that gets SIGTERM when the test process dies. Its
 * standard output is discarded and standard error is the read channel, so readErrors collects it.
 * Paths need no translation, and the trusted roots are never changed.
 */
#include "tests/support/ServerPlatform.h"

#include <csignal>
#include <sys/prctl.h>

bool ServerProcess::launch(const QString &program, const QStringList &args, QString &error)
{
    // The server ends with the test process, so a crashed test leaves no server running.
    m_process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.setReadChannel(QProcess::StandardError);
    m_process.start(program, args);
    if (!m_process.waitForStarted(10000)) {
        error = m_process.errorString();
        return false;
    }
    return true;
}

bool ServerProcess::running()
{
    // waitForFinished(0) picks up an exit not yet processed, so a server that has just died reads
    // as not running.
    return m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(0);
}

void ServerProcess::stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        // SIGTERM gets 10 seconds to end the server; only then is it killed, with 5 seconds more.
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    m_pid = 0;
}

QByteArray ServerProcess::readErrors(int ms)
{
    // Waits only when nothing is buffered, and never when ms is 0 or less.
    if (ms > 0 && m_process.bytesAvailable() == 0)
        m_process.waitForReadyRead(ms);
    return m_process.readAllStandardError();
}

bool ServerProcess::passesErrors()
{
    return true;
}

QString serverPath(const QString &path)
{
    return path;
}

bool runsUnderWine()
{
    return false;
}

ScopedSystemRoot::ScopedSystemRoot(const QString & /*pemFile*/)
    : error(QStringLiteral("the system's trusted roots need root to change"))
{}

ScopedSystemRoot::~ScopedSystemRoot() = default;
