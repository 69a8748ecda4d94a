#include "common/platform/Processes.h"

#include <windows.h>

#include <tlhelp32.h>

namespace platform {
namespace {

// The session of a process; -1 when the system does not tell (a process of another account may not let us
// ask), which keeps it out of every ending by name.
qint64 sessionOf(DWORD pid)
{
    DWORD session = 0;
    return ::ProcessIdToSessionId(pid, &session) ? qint64(session) : -1;
}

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
            entries.append({qint64(entry.th32ProcessID), QString::fromWCharArray(entry.szExeFile),
                            sessionOf(entry.th32ProcessID)});
        ::CloseHandle(snap);
        return entries;
    }

    qint64 currentSession() override { return sessionOf(::GetCurrentProcessId()); }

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

    bool waitForExit(qint64 pid, int timeoutMs) override
    {
        if (pid <= 0)
            return true;
        HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
        // No such process any more; a refusal means it is someone else's, which we did not end.
        if (!process)
            return ::GetLastError() != ERROR_ACCESS_DENIED;
        const DWORD waited = ::WaitForSingleObject(process, static_cast<DWORD>(qMax(0, timeoutMs)));
        ::CloseHandle(process);
        return waited == WAIT_OBJECT_0;
    }
};

} // namespace

Processes &systemProcesses()
{
    static WindowsProcesses instance;
    return instance;
}

} // namespace platform
