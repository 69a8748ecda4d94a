#include "common/platform/FileReplace.h"

#include <QDir>

#include <io.h>
#include <windows.h>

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

} // namespace

bool replaceFile(QFile &written, const QString &target, QString &error)
{
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(written.handle()));
    if (!written.flush() || handle == INVALID_HANDLE_VALUE || !::FlushFileBuffers(handle)) {
        error =
            written.error() != QFileDevice::NoError ? written.errorString() : systemText(::GetLastError());
        written.close();
        return false;
    }
    written.close();
    // A running program's file cannot be written over; renaming over it fails the same way, leaving it whole.
    if (!::MoveFileExW(
            reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(written.fileName()).utf16()),
            reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(target).utf16()),
            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = systemText(::GetLastError());
        return false;
    }
    return true;
}

} // namespace platform
