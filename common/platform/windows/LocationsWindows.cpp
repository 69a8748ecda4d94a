/*
 * Returns a fixed path at the root of drive c:.
 */
#include "common/platform/Locations.h"

namespace platform {

QString professionalsImportFile()
{
    return QStringLiteral("c:\\medicos.csv");
}

} // namespace platform
