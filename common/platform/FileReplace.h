#pragma once

#include <QFile>
#include <QString>

#include <chrono>

namespace platform {

// Opens file (named beside the target it will replace) as a new file for writing, unbuffered; false when it
// exists already or cannot be created. On Linux it gets permissions; on Windows it inherits the folder's
// access list, as every file the installer put there did.
bool openReplacement(QFile &file, QFileDevice::Permissions permissions);

// Puts written (open, finished, in target's folder) in target's place: its data reaches the disk, the file
// is closed, then renamed over target, the rename itself written through. On Windows a target in use (an
// ended program not gone yet, a virus scanner) is tried again with growing pauses for up to patience; a
// running program's file that still cannot be written over is renamed to target + ".antigo" (Windows allows
// that) and the new file takes its place. False with the system's reason in error; target is then as it was
// and written stays where it is (closed).
bool replaceFile(QFile &written, const QString &target, QString &error,
                 std::chrono::milliseconds patience = std::chrono::seconds(30));

// Removes what an update may leave beside target: the old program moved aside (target ".antigo", target
// ".*.antigo") and unfinished new files (target ".*.novo") not written to for ten minutes, which no updater
// is writing any more. Files still in use stay for a later start.
void removeReplaceLeftovers(const QString &target);

} // namespace platform
