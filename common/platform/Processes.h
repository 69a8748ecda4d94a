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

// The system's process table, or the one a test installed.
Processes &processes();
// Test seam: replaces the process table; nullptr restores the system's.
void setProcesses(Processes *replacement);

// Reports a failure of a process operation to the user ("Falha ao encerrar o processo !"). Programs with a
// window install a message-box reporter; the default writes to standard error.
void setFailureReporter(std::function<void(const QString &)> reporter);
void reportFailure(const QString &text);

} // namespace platform
