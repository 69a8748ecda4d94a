#include "common/platform/Processes.h"

#include <windows.h>

#include <tlhelp32.h>

namespace platform {
namespace {

class WindowsProcesses final : public Processes
{
public:
    QList<ProcessEntry> snapshot() override
    {
        QList<ProcessEntry> entries;
        HANDLE snap = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        if (snap == INVALID_HANDLE_VALUE)
            return entries;
        PROCESSENTRY32W entry{};
        entry.dwSize = sizeof(entry);
        for (BOOL more = ::Process32FirstW(snap, &entry); more; more = ::Process32NextW(snap, &entry))
            entries.append({qint64(entry.th32ProcessID), QString::fromWCharArray(entry.szExeFile)});
        ::CloseHandle(snap);
        return entries;
    }

    bool terminate(qint64 pid) override
    {
        if (pid <= 0)
            return false;
        HANDLE process = ::OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid));
        if (!process)
            return false;
        const bool ended = ::TerminateProcess(process, 0) != 0;
        ::CloseHandle(process);
        return ended;
    }
};

} // namespace

Processes &systemProcesses()
{
    static WindowsProcesses instance;
    return instance;
}

} // namespace platform
