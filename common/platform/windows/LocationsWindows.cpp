#include "common/platform/Locations.h"

namespace platform {

QString doctorsImportFile()
{
    return QStringLiteral("c:\\medicos.csv");
}

} // namespace platform
