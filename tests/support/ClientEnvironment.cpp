#include "tests/support/ClientEnvironment.h"

#include "client/app/LoginState.h"
#include "client/app/Queries.h"
#include "client/dialogs/Dialogs.h"
#include "client/serverlink/UCM.h"

#include <QApplication>
#include <QTest>

// The name is recorded before the answer is given, so refused launches appear in opened too. error
// receives the refusal, which is empty when the launch is accepted.
bool ClientEnvironment::RecordingLauncher::openBesideExecutable(const QString &name, QString &error)
{
    opened.append(name);
    error = refusal;
    return refusal.isEmpty();
}

ClientEnvironment::RecordedServices::RecordedServices()
{
    // Ended processes stay listed in snapshots here, unlike the FakeProcesses default.
    fakeProcesses.endedLeave = false;
}

platform::Processes &ClientEnvironment::RecordedServices::processes()
{
    return fakeProcesses;
}

platform::Launcher &ClientEnvironment::RecordedServices::launcher()
{
    return fakeLauncher;
}

QDate ClientEnvironment::RecordedServices::today()
{
    // An invalid pinned date falls through to the base class's date.
    return pinnedToday.isValid() ? pinnedToday : ClientServices::today();
}

platform::PrintQueues &ClientEnvironment::RecordedServices::printQueues()
{
    return pinnedQueues ? *pinnedQueues : ClientServices::printQueues();
}

void ClientEnvironment::RecordedServices::showPrintProgress(const QString &text)
{
    if (printPanel)
        printPanel(text);
    else
        ClientServices::showPrintProgress(text);
}

void ClientEnvironment::RecordedServices::stopEventLoops()
{
    // Counts the requests instead of stopping any loop, so a case can check how often the program
    // asked to end while its own loop keeps running.
    ++endings;
}

void ClientEnvironment::RecordedServices::reportFailure(const QString &text)
{
    // The default's standard error, past the client's message box.
    Services::reportFailure(text); // NOLINT(bugprone-parent-virtual-call)
}

// Returns the recorded state to that of a fresh start, including the program's ending flag.
void ClientEnvironment::RecordedServices::reset()
{
    clearProgramEnding();
    endings = 0;
    pinnedToday = QDate();
    fakeProcesses.ended.clear();
    fakeLauncher.opened.clear();
    fakeLauncher.refusal.clear();
}

ClientEnvironment::ClientEnvironment() = default;

ClientEnvironment::~ClientEnvironment()
{
    installServices(nullptr);
}

bool ClientEnvironment::start(const QStringList &extraArgs)
{
    QString error;
    // On failure nothing else is set up: no module, no dialogs and no services.
    if (!server.start(TestServer::Backend::Sqlite, error, extraArgs)) {
        qWarning("stand-in server: %s", qPrintable(error));
        return false;
    }
    // The module is created only after the server is up, since it needs the server's port; both
    // time-outs are set to 10000 ms.
    module = std::make_unique<TClientModule1>();
    module->setServer(QStringLiteral("127.0.0.1"), server.port());
    module->setTimeouts(10000, 10000);
    createDialogs();
    // Installed last, once the module and the dialog windows exist.
    installServices(&clientServices);
    return true;
}

void ClientEnvironment::reset()
{
    clearLoginState();
    clientServices.reset();
}

void ClientEnvironment::command(const QString &sql)
{
    sendCommand(sql);
}

// Returns false when the window does not become active within qWaitForWindowActive's own time
// limit.
bool showActive(QWidget *window)
{
    window->show();
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window);
}
