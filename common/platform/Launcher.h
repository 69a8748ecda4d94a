#pragma once

#include <QString>

namespace platform {

// Opens a program file that lives beside the running executable.
class Launcher
{
public:
    virtual ~Launcher() = default;
    // fileName as the system names it ("renovex.exe"); the platform maps it to its own executable name.
    // False, with the system's reason in error, when the program could not be started.
    virtual bool openBesideExecutable(const QString &fileName, QString &error) = 0;
};

// The system's launcher.
Launcher &systemLauncher();

// Maps a system program name ("renovex.exe") to this platform's file in the given folder.
QString programPath(const QString &folder, const QString &fileName);

} // namespace platform
