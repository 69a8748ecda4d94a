/*
 * Lets tests swap in their own process table and launcher: processes() and launcher() return the
 * replacement when one is set, else the system's. Failures go to a replaceable reporter that
 * prints to standard error by default.
 */
#include "Launcher.h"
#include "Processes.h"

#include <cstdio>

namespace platform {

Processes &systemProcesses();
Launcher &systemLauncher();

namespace {
Processes *replacementProcesses = nullptr;
Launcher *replacementLauncher = nullptr;

std::function<void(const QString &)> &failureReporter()
{
    static std::function<void(const QString &)> reporter = [](const QString &text) {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    };
    return reporter;
}
} // namespace

Processes &processes()
{
    // The replacement is not owned. The caller keeps it alive, and setting null returns to the
    // system table.
    return replacementProcesses ? *replacementProcesses : systemProcesses();
}

void setProcesses(Processes *replacement)
{
    replacementProcesses = replacement;
}

Launcher &launcher()
{
    return replacementLauncher ? *replacementLauncher : systemLauncher();
}

void setLauncher(Launcher *replacement)
{
    replacementLauncher = replacement;
}

void setFailureReporter(std::function<void(const QString &)> reporter)
{
    failureReporter() = std::move(reporter);
}

void reportFailure(const QString &text)
{
    // An empty reporter makes reporting a no-op.
    if (failureReporter())
        failureReporter()(text);
}

} // namespace platform
