/*
 * Starts a program that sits beside the running executable, detached, after checking that the file
 * exists and is executable. systemLauncher hands out one shared instance. programPath turns a name
 * such as "renovex.exe" into whichever executable in the folder matches it regardless of case.
 */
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
    bool openBesideExecutable(const QString &fileName, QString &error) override
    {
        const QString path = programPath(QCoreApplication::applicationDirPath(), fileName);
        const QFileInfo info(path);
        if (!info.exists()) {
            error = QStringLiteral("arquivo não encontrado");
            return false;
        }
        if (!info.isExecutable()) {
            error = QStringLiteral("o arquivo não é um programa executável");
            return false;
        }
        QProcess program;
        program.setProgram(path);
        program.setWorkingDirectory(info.absolutePath());
        // Detached, the program outlives this one; it runs in its own folder.
        if (!program.startDetached()) {
            error = program.errorString();
            return false;
        }
        return true;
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
    // With no executable match, the plain path comes back, and openBesideExecutable then reports
    // it missing or not executable.
    return dir.filePath(base);
}

} // namespace platform
