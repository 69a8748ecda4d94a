/*
 * Serves a fixed process list and records what the code under test does with it: endings in order
 * and waits. One chosen pid refuses ending by throwing, and chosen pids do not exit in time.
 */
#include "tests/support/FakeProcesses.h"

#include <stdexcept>

QList<platform::ProcessEntry> FakeProcesses::snapshot()
{
    // With endedLeave off, the entries are returned as they are, ended or not.
    if (!endedLeave)
        return entries;
    QList<platform::ProcessEntry> alive;
    for (const auto &e : std::as_const(entries)) {
        if (!ended.contains(e.pid))
            alive.append(e);
    }
    return alive;
}

bool FakeProcesses::terminate(qint64 pid)
{
    // Throws before recording, so a refused pid never appears in ended.
    if (pid == failingPid)
        throw std::runtime_error("refused");
    ended.append(pid);
    for (const auto &e : std::as_const(entries)) {
        if (e.pid == pid && log)
            log->append(QStringLiteral("end ") + e.exeName);
    }
    return true;
}

bool FakeProcesses::waitForExit(qint64 pid, int /*timeoutMs*/)
{
    waited.append(pid);
    if (log)
        log->append(QStringLiteral("wait %1").arg(pid));
    // No real time passes; the answer depends only on stillRunning.
    return !stillRunning.contains(pid);
}
