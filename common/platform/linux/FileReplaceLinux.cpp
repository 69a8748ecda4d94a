#include "common/platform/FileReplace.h"

#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

bool openReplacement(QFile &file, QFileDevice::Permissions permissions)
{
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered, permissions);
}

// A rename here never waits for a file in use: a running program keeps its old file open under no name.
bool replaceFile(QFile &written, const QString &target, QString &error,
                 std::chrono::milliseconds /*patience*/)
{
    const bool flushed = written.flush();
    if (!flushed || ::fsync(written.handle()) != 0) {
        error = flushed ? QString::fromLocal8Bit(std::strerror(errno)) : written.errorString();
        written.close();
        return false;
    }
    written.close();
    if (std::rename(QFile::encodeName(written.fileName()).constData(),
                    QFile::encodeName(target).constData()) != 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // The rename is on the disk once its folder is.
    const int folder = ::open(QFile::encodeName(QFileInfo(target).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

} // namespace platform
