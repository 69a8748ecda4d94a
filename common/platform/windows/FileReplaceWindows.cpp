#include "common/platform/FileReplace.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QRandomGenerator>

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <string>

namespace platform {
namespace {

QString systemText(DWORD code)
{
    wchar_t *text = nullptr;
    const DWORD size = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    const QString s = size ? QString::fromWCharArray(text, static_cast<qsizetype>(size)).trimmed()
                           : QStringLiteral("erro %1").arg(code);
    ::LocalFree(text);
    return s;
}

std::wstring nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

// Someone holds the file: the ending program not gone yet, a virus scanner reading the new file.
bool inUse(DWORD code)
{
    return code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED || code == ERROR_LOCK_VIOLATION;
}

// A folder or a read-only file in the target's place refuses the rename as a held file does, but waiting does
// not help and it is never moved aside: reported at once.
bool refusesForGood(const std::wstring &target)
{
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0;
}

// Renames from to to; 0 when done, else the system's error code.
DWORD moveFile(const std::wstring &from, const std::wstring &to, DWORD flags)
{
    return ::MoveFileExW(from.c_str(), to.c_str(), flags | MOVEFILE_WRITE_THROUGH) ? 0 : ::GetLastError();
}

// Moves the target aside: to target.antigo, or beside it under a name of its own when an older one is still
// held (the program of an earlier update still running). Empty when it cannot be moved.
std::wstring moveAside(const QString &target)
{
    const std::wstring from = nativePath(target);
    std::wstring aside = nativePath(target + QStringLiteral(".antigo"));
    if (moveFile(from, aside, MOVEFILE_REPLACE_EXISTING) == 0)
        return aside;
    aside = nativePath(QStringLiteral("%1.%2.antigo")
                           .arg(target)
                           .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
    return moveFile(from, aside, 0) == 0 ? aside : std::wstring();
}

} // namespace

bool openReplacement(QFile &file, QFileDevice::Permissions /*permissions*/)
{
    // No permission bits: Qt would turn them into an access list of its own (with "other" as Everyone);
    // without them the file inherits the program folder's list.
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered);
}

bool replaceFile(QFile &written, const QString &target, QString &error, std::chrono::milliseconds patience)
{
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(written.handle()));
    if (!written.flush() || handle == INVALID_HANDLE_VALUE || !::FlushFileBuffers(handle)) {
        error =
            written.error() != QFileDevice::NoError ? written.errorString() : systemText(::GetLastError());
        written.close();
        return false;
    }
    written.close();
    const std::wstring from = nativePath(written.fileName());
    const std::wstring to = nativePath(target);

    // A file in use is tried again, the pauses growing from a tenth of a second to two seconds.
    const QDeadlineTimer deadline(patience);
    DWORD code = moveFile(from, to, MOVEFILE_REPLACE_EXISTING);
    const bool held = code != 0 && inUse(code) && !refusesForGood(to);
    for (DWORD pause = 100; held && code != 0 && inUse(code) && !deadline.hasExpired();
         pause = std::min(pause * 2, 2000UL)) {
        ::Sleep(static_cast<DWORD>(std::min<qint64>(pause, std::max<qint64>(deadline.remainingTime(), 1))));
        code = moveFile(from, to, MOVEFILE_REPLACE_EXISTING);
    }
    if (code == 0)
        return true;

    // A running program's file cannot be written over but can be renamed: the old one goes aside (removed
    // at a later start) and the new one takes its name. Failing that, the old one is put back.
    if (held && inUse(code)) {
        const std::wstring aside = moveAside(target);
        if (!aside.empty()) {
            code = moveFile(from, to, 0);
            if (code == 0)
                return true;
            if (moveFile(aside, to, 0) != 0) {
                error = QStringLiteral("%1; o programa anterior ficou em %2")
                            .arg(systemText(code), QString::fromStdWString(aside));
                return false;
            }
        }
    }
    error = systemText(code);
    return false;
}

} // namespace platform
