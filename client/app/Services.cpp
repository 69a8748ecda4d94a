/*
 * Supplies the default behaviour of the outside-world services and a global pointer that picks an
 * installed instance or a function-local default. Default messages go to standard error and answer
 * false, so questions get No. The machine objects come from the platform layer's system accessors.
 */
#include "client/app/Services.h"

#include "client/app/Messages.h"
#include "common/platform/Launcher.h"
#include "common/platform/MailClient.h"
#include "common/platform/PrintQueues.h"
#include "common/platform/Processes.h"

#include <QCoreApplication>

#include <cstdio>

namespace {
Services *g_installed = nullptr;
} // namespace

bool Services::showMessage(const QString &text, int kind)
{
    std::fprintf(stderr, "[%d] %s\n", kind, text.toLocal8Bit().constData());
    return false;
}

Services::Answer Services::ask(const QString &text, const QString & /*other*/)
{
    // The third button is never offered here, so Answer::Other is never returned by the default.
    return showMessage(text, MsgPergunta) ? Answer::Yes : Answer::No;
}

QDate Services::today()
{
    return QDate::currentDate();
}

platform::Processes &Services::processes()
{
    return platform::systemProcesses();
}

void Services::reportFailure(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

platform::Launcher &Services::launcher()
{
    return platform::systemLauncher();
}

platform::PrintQueues &Services::printQueues()
{
    return platform::systemPrintQueues();
}

platform::MailClient &Services::mailClient()
{
    return platform::systemMailClient();
}

void Services::showPrintProgress(const QString & /*text*/) {}

bool Services::openWindow(Window /*window*/)
{
    return false;
}

void Services::endProgram()
{
    // Set before the loops are told to stop, so code still running on the way out already sees
    // programEnding().
    m_ending = true;
    stopEventLoops();
}

void Services::stopEventLoops()
{
    QCoreApplication::exit(0);
}

Services &services()
{
    static Services defaults;
    return g_installed ? *g_installed : defaults;
}

// Takes no ownership; passing the returned pointer back restores the earlier state.
Services *installServices(Services *installed)
{
    Services *previous = g_installed;
    g_installed = installed;
    return previous;
}
