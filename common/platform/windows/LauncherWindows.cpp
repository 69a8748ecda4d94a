#include "common/platform/Launcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <windows.h>

#include <string>

namespace platform {
namespace {

class WindowsLauncher final : public Launcher
{
public:
    bool openBesideExecutable(const QString &fileName, QString &error) override
    {
        const QString path =
            QDir::toNativeSeparators(programPath(QCoreApplication::applicationDirPath(), fileName));
        if (!QFileInfo::exists(path)) {
            error = QStringLiteral("arquivo não encontrado");
            return false;
        }
        // The command line is the quoted program name alone; CreateProcessW may write into it.
        std::wstring commandLine = L"\"" + path.toStdWString() + L"\"";
        const std::wstring program = path.toStdWString();
        const std::wstring folder = QDir::toNativeSeparators(QFileInfo(path).absolutePath()).toStdWString();
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION started{};
        if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                              folder.c_str(), &startup, &started)) {
            // Quarantined, blocked by policy, not a program: the system's own words.
            error = qt_error_string(int(::GetLastError()));
            return false;
        }
        ::CloseHandle(started.hThread);
        ::CloseHandle(started.hProcess);
        return true;
    }
};

} // namespace

Launcher &systemLauncher()
{
    static WindowsLauncher instance;
    return instance;
}

// File names here are the system's own; the file system ignores case.
QString programPath(const QString &folder, const QString &fileName)
{
    return QDir(folder).filePath(fileName);
}

} // namespace platform
