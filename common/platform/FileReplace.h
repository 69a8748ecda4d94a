#pragma once

#include <QFile>
#include <QString>

namespace platform {

// Puts written (open, finished, in target's folder) in target's place in one step: its data reaches the disk,
// the file is closed, then renamed over target, the rename itself written through. False with the system's
// reason in error; target is untouched then and written stays where it is (closed).
bool replaceFile(QFile &written, const QString &target, QString &error);

} // namespace platform
