#pragma once

#include "common/platform/Processes.h"

#include <QList>
#include <QStringList>

// A process table that records endings instead of ending anything.
class FakeProcesses : public platform::Processes
{
public:
    QList<platform::ProcessEntry> entries;
    // Pids whose ending was accepted, in order.
    QList<qint64> ended;
    // Ending this pid throws, as a refusal of the system does.
    qint64 failingPid = -1;
    // Ended processes leave the snapshot, as on a real system; false keeps them listed.
    bool endedLeave = true;
    // The caller's session; entries of another session must never be ended.
    qint64 session = 0;
    // Pids waited for, in order; those in stillRunning do not exit in time.
    QList<qint64> waited;
    QList<qint64> stillRunning;
    // When set, gets "end " + the name of each ended process (to show its order among other events).
    QStringList *log = nullptr;

    QList<platform::ProcessEntry> snapshot() override;
    qint64 currentSession() override { return session; }
    bool terminate(qint64 pid) override;
    bool waitForExit(qint64 pid, int timeoutMs) override;
};
