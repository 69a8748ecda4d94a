#pragma once

#include <QString>

// Where a fetched program file goes: the name from the settings file under the updater's folder. Both "/" and
// "\" separate sub-folders (the settings file is a Windows one). A name that would leave the folder (a
// leading separator, a drive, "." or ".." parts) or that names no file gives an empty path.
QString resolveTargetPath(const QString &folder, const QString &name);
