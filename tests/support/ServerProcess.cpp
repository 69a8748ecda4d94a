#include "tests/support/ServerPlatform.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

ServerProcess::~ServerProcess()
{
    // Ending the server on destruction means a failed test's early return does not leave it
    // running.
    stop();
}

QString ServerProcess::temporaryTemplate()
{
    // A test run may name the folder, to end what a crashed test left running.
    const QString dir = qEnvironmentVariable("RZ_SERVER_PORT_DIR");
    // The trailing XXXXXX is filled in by QTemporaryDir, so concurrent runs get distinct folders.
    return (dir.isEmpty() ? QDir::tempPath() : dir) + QStringLiteral("/servidor-XXXXXX");
}

quint16 ServerProcess::start(const QString &program, const QStringList &args, QString &error, int timeoutMs)
{
    if (!m_dir.isValid()) {
        error = QStringLiteral("no temporary folder");
        return 0;
    }
    const QString portFile = m_dir.filePath(QStringLiteral("porta"));
    // The path goes through serverPath because under Wine the server is a Linux program that needs
    // the Unix form of the name.
    if (!launch(program, args + QStringList{QStringLiteral("--port-file"), serverPath(portFile)}, error))
        return 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        // The server writes the file whole under another name and renames it.
        QFile file(portFile);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray line = file.readAll().trimmed();
            const QList<QByteArray> fields = line.split(' ');
            bool ok = false;
            // The file holds "port pid", for example "41234 5678" gives port 41234 and pid 5678. A
            // missing pid reads as 0 and is rejected.
            const uint port = fields.value(0).toUInt(&ok);
            m_pid = fields.value(1).toLongLong();
            // A file that opens but holds bad fields fails at once rather than polling again.
            if (!ok || port == 0 || port > 65535 || m_pid <= 0) {
                error = QStringLiteral("no port in \"%1\"").arg(QString::fromUtf8(line));
                return 0;
            }
            return static_cast<quint16>(port);
        }
        // Checks for exit only after the file is absent, so a server that named its port and then
        // exited still counts as started.
        if (!running()) {
            error = QString::fromUtf8(readErrors());
            if (error.isEmpty())
                error = QStringLiteral("%1 ended without naming its port").arg(program);
            return 0;
        }
        QThread::msleep(20);
    }
    error = QStringLiteral("no port named within %1 ms").arg(timeoutMs);
    return 0;
}
