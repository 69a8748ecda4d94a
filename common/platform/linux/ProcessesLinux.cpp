#include "common/platform/Processes.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace platform {
namespace {

// Full executable name from /proc: the target of exe, else the first word of cmdline. The kernel's comm
// field is cut at 15 characters and is never used.
QString exeNameOf(const QString &procDir)
{
    QString target = QFile::symLinkTarget(procDir + QStringLiteral("/exe"));
    if (!target.isEmpty()) {
        const QString deleted = QStringLiteral(" (deleted)");
        if (target.endsWith(deleted))
            target.chop(deleted.size());
        return QFileInfo(target).fileName();
    }
    QFile cmdline(procDir + QStringLiteral("/cmdline"));
    if (!cmdline.open(QIODevice::ReadOnly))
        return {};
    const QByteArray argv0 = cmdline.read(4096).split('\0').value(0);
    return QFileInfo(QString::fromLocal8Bit(argv0)).fileName();
}

// The real user id from the status file ("Uid:" real, effective, saved, file system); -1 when unreadable.
qint64 ownerOf(const QString &procDir)
{
    QFile status(procDir + QStringLiteral("/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // Files under /proc report no size: read whole, never tested for their end.
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("Uid:")) {
            bool ok = false;
            const qint64 uid = line.mid(4).simplified().split(' ').value(0).toLongLong(&ok);
            return ok ? uid : -1;
        }
    }
    return -1;
}

// Gone, or a zombie: its files are closed and only its exit status is left for its parent.
bool exited(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    // The state follows the command name, which is in parentheses and may hold any character.
    const qsizetype close = text.lastIndexOf(')');
    const char state = close >= 0 && close + 2 < text.size() ? text.at(close + 2) : '?';
    return state == 'Z' || state == 'X';
}

class LinuxProcesses final : public Processes
{
public:
    qint64 currentSession() override { return qint64(::getuid()); }

    QList<ProcessEntry> snapshot() override
    {
        QList<ProcessEntry> entries;
        const QStringList names = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &name : names) {
            bool ok = false;
            const qint64 pid = name.toLongLong(&ok);
            if (!ok || pid <= 0)
                continue;
            const QString exe = exeNameOf(QStringLiteral("/proc/") + name);
            if (!exe.isEmpty())
                entries.append({pid, exe, ownerOf(QStringLiteral("/proc/") + name)});
        }
        return entries;
    }

    bool terminate(qint64 pid) override
    {
        if (pid <= 0)
            return false;
        return ::kill(static_cast<pid_t>(pid), SIGKILL) == 0;
    }

    bool waitForExit(qint64 pid, int timeoutMs) override
    {
        const QDeadlineTimer deadline(qMax(0, timeoutMs));
        while (!exited(pid)) {
            if (deadline.hasExpired())
                return false;
            QThread::msleep(10);
        }
        return true;
    }
};

} // namespace

Processes &systemProcesses()
{
    static LinuxProcesses instance;
    return instance;
}

} // namespace platform
