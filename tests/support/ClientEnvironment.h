#pragma once

#include "client/app/LoginState.h"
#include "client/app/Queries.h"
#include "client/dialogs/Dialogs.h"
#include "client/dialogs/ModalWindow.h"
#include "client/serverlink/UCM.h"
#include "client/shell/ClientServices.h"
#include "common/platform/Launcher.h"
#include "common/platform/PrintQueues.h"
#include "tests/support/FakeProcesses.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/TestServer.h"

#include <QApplication>
#include <QDate>
#include <QStringList>
#include <QTest>

#include <functional>
#include <memory>

// A stand-in data server on a free port with a fresh demo database, the client's data module pointed at it,
// the client's services with the real dialog windows, and the program's ending and process operations
// recorded instead of carried out.
class ClientEnvironment
{
public:
    // Records the programs opened beside the executable instead of starting them; refuses them with
    // refusal when that is set.
    struct RecordingLauncher : platform::Launcher
    {
        QStringList opened;
        QString refusal;
        bool openBesideExecutable(const QString &name, QString &error) override;
    };

    // The client's services over the recorded machine; the date, the print queues and the print panel may be
    // pinned by a case.
    struct RecordedServices : ClientServices
    {
        FakeProcesses fakeProcesses;
        RecordingLauncher fakeLauncher;
        int endings = 0;
        QDate pinnedToday;                               // invalid: the computer's clock
        platform::PrintQueues *pinnedQueues = nullptr;   // nullptr: the system's
        std::function<void(const QString &)> printPanel; // empty: the main window's panel

        RecordedServices();
        platform::Processes &processes() override;
        platform::Launcher &launcher() override;
        QDate today() override;
        platform::PrintQueues &printQueues() override;
        void showPrintProgress(const QString &text) override;
        void stopEventLoops() override;
        // A refused ending goes to standard error, not a message box the cases do not answer.
        void reportFailure(const QString &text) override;
        void reset();
    };

    ClientEnvironment();
    ~ClientEnvironment();
    ClientEnvironment(const ClientEnvironment &) = delete;
    ClientEnvironment &operator=(const ClientEnvironment &) = delete;

    // Starts the server (with extraArgs on its command line), the data module and the dialog windows, and
    // installs the services; false, with the reason on standard error, when the server did not start.
    bool start(const QStringList &extraArgs = {});
    // State of the program between cases.
    void reset();
    // Runs a command on the server the way the client does, to arrange the data of a case.
    static void command(const QString &sql);

    RecordedServices clientServices;
    TestServer server;
    std::unique_ptr<TClientModule1> module;
};

// Shows a window and waits until it is the active one, so focus changes behave as for a user.
bool showActive(QWidget *window);
