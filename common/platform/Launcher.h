#pragma once

#include <QString>

namespace platform {

// Opens a program file that lives beside the running executable.
class Launcher
{
public:
    virtual ~Launcher() = default;
    // fileName as the system names it ("renovex.exe"); the platform maps it to its own executable name.
    // Returns whether the start was accepted; callers may ignore it.
    virtual bool openBesideExecutable(const QString &fileName) = 0;
};

// The system's launcher.
Launcher &systemLauncher();

// Maps a system program name ("renovex.exe") to this platform's file in the given folder.
QString programPath(const QString &folder, const QString &fileName);

} // namespace platform
