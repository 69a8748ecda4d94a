#include "common/platform/Processes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <sys/types.h>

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

class LinuxProcesses final : public Processes
{
public:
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
                entries.append({pid, exe});
        }
        return entries;
    }

    bool terminate(qint64 pid) override
    {
        if (pid <= 0)
            return false;
        return ::kill(static_cast<pid_t>(pid), SIGKILL) == 0;
    }
};

} // namespace

Processes &systemProcesses()
{
    static LinuxProcesses instance;
    return instance;
}

} // namespace platform
