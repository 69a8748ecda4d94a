#include "common/platform/Locations.h"

#include <QDir>

namespace platform {

// There is no drive c: here: the file lives in the user's home folder.
QString professionalsImportFile()
{
    return QDir::toNativeSeparators(QDir::home().filePath(QStringLiteral("medicos.csv")));
}

} // namespace platform
