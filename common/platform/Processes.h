#pragma once

#include <QList>
#include <QString>
#include <functional>

namespace platform {

struct ProcessEntry
{
    qint64 pid = 0;
    QString exeName; // executable file name without folder, not truncated
};

// The process table: a snapshot of running processes and their termination.
class Processes
{
public:
    virtual ~Processes() = default;
    virtual QList<ProcessEntry> snapshot() = 0;
    // Ends the process at once; true when the system accepted it. Refusals are reported as false.
    virtual bool terminate(qint64 pid) = 0;
};

// The system's process table. Programs pass it (or a test's table) to the process helpers.
Processes &systemProcesses();

// Where a process operation reports a failure to the user ("Falha ao encerrar o processo !"); empty: nowhere.
using FailureReport = std::function<void(const QString &text)>;

} // namespace platform
