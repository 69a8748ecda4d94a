#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// The spooler data type for a raw job, given those the queue's print processor offers: "RAW", or
// "XPS_PASS" where only that passes bytes through untouched (version 4 drivers). "RAW" when the list is
// empty or offers neither, so that the spooler's own refusal names the fault.
QString rawDataType(const QStringList &offered);

} // namespace platform
