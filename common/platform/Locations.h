#pragma once

#include <QString>

namespace platform {

// The professionals import file, in the system's notation ("c:\medicos.csv" on Windows).
QString professionalsImportFile();

} // namespace platform
