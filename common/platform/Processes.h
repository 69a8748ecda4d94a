#pragma once

#include <QList>
#include <QString>
#include <functional>

namespace platform {

struct ProcessEntry
{
    qint64 pid = 0;
    QString exeName; // executable file name without folder, not truncated
    // Whose process it is: the Windows session, the user id on Linux; -1 when the system does not say.
    qint64 session = 0;
};

// The process table: a snapshot of running processes and their termination.
class Processes
{
public:
    virtual ~Processes() = default;
    virtual QList<ProcessEntry> snapshot() = 0;
    // The session (or user) of the calling process, as in ProcessEntry::session. Processes of other sessions
    // belong to other people at the same machine and are never ended by name.
    virtual qint64 currentSession() = 0;
    // Ends the process at once; true when the system accepted it. Refusals are reported as false.
    virtual bool terminate(qint64 pid) = 0;
    // Waits until the process has exited (its files are free), at most timeoutMs; true when it is gone.
    virtual bool waitForExit(qint64 pid, int timeoutMs) = 0;
};

// The system's process table. Programs pass it (or a test's table) to the process helpers.
Processes &systemProcesses();

// Where a process operation reports a failure to the user ("Falha ao encerrar o processo !"); empty: nowhere.
using FailureReport = std::function<void(const QString &text)>;

} // namespace platform
