#include "tests/support/ServerPlatform.h"

#include <QDir>

#include <windows.h>

#include <string>

// Under Wine the servers are the Linux build's programs, which no job object holds: the tests end them
// themselves, and the CI step ends the Wine session.
void endWithTest(QProcess & /*process*/) {}

// Wine's kernel32 names the Unix file behind a Windows path; on Windows itself there is no such function and
// the servers are Windows programs.
QString serverPath(const QString &path)
{
    using UnixName = char *(__cdecl *)(const wchar_t *);
    static const auto unixName = reinterpret_cast<UnixName>(reinterpret_cast<void *>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!unixName || path.isEmpty())
        return path;
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    char *name = unixName(native.c_str());
    if (!name)
        return path;
    const QString out = QString::fromUtf8(name);
    ::HeapFree(::GetProcessHeap(), 0, name);
    return out;
}
