#include "common/platform/Launcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace platform {
namespace {

class LinuxLauncher final : public Launcher
{
public:
    bool openBesideExecutable(const QString &fileName) override
    {
        const QString path = programPath(QCoreApplication::applicationDirPath(), fileName);
        if (!QFileInfo(path).isExecutable())
            return false;
        return QProcess::startDetached(path, {}, QFileInfo(path).absolutePath());
    }
};

} // namespace

Launcher &systemLauncher()
{
    static LinuxLauncher instance;
    return instance;
}

// Programs here carry no ".exe" and are named with a capital initial ("renovex.exe" is "Renovex").
QString programPath(const QString &folder, const QString &fileName)
{
    QString base = fileName;
    if (base.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive))
        base.chop(4);
    const QDir dir(folder);
    const QStringList entries = dir.entryList(QDir::Files | QDir::Executable);
    for (const QString &entry : entries) {
        if (entry.compare(base, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    return dir.filePath(base);
}

} // namespace platform
