#pragma once

#include "common/ProjectVersion.h"

#include <QString>

// The program's built-in version, compared with the one the server expects at login.
inline QString programVersion()
{
    return QStringLiteral(RZ_PROJECT_VERSION);
}
