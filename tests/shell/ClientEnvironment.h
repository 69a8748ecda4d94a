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
#include <QTest>
#include <memory>

// A stand-in data server on a free port with a fresh demo database, the client's data module pointed at it,
// the client's services with the real dialog windows, and the program's ending and process operations
// recorded instead of carried out.
class ClientEnvironment
{
public:
    struct Lancador : platform::Launcher
    {
        QStringList abertos;
        bool openBesideExecutable(const QString &nome) override
        {
            abertos.append(nome);
            return true;
        }
    };

    // The client's services over the recorded machine; the date, the print queues and the print panel may be
    // pinned by a case.
    struct Servicos : ClientServices
    {
        FakeProcesses processos;
        Lancador lancador;
        int encerramentos = 0;
        QDate hoje;                                  // invalid: the computer's clock
        platform::PrintQueues *filas = nullptr;      // nullptr: the system's
        std::function<void(const QString &)> painel; // empty: the main window's panel

        Servicos() { processos.endedLeave = false; }
        platform::Processes &processes() override { return processos; }
        platform::Launcher &launcher() override { return lancador; }
        QDate today() override { return hoje.isValid() ? hoje : ClientServices::today(); }
        platform::PrintQueues &printQueues() override
        {
            return filas ? *filas : ClientServices::printQueues();
        }
        void showPrintProgress(const QString &texto) override
        {
            if (painel)
                painel(texto);
            else
                ClientServices::showPrintProgress(texto);
        }
        void stopEventLoops() override { ++encerramentos; }
        // A refused ending goes to standard error, not a message box the cases do not answer.
        void reportFailure(const QString &texto) override { Services::reportFailure(texto); }
        void reinicia()
        {
            clearProgramEnding();
            encerramentos = 0;
            hoje = QDate();
            processos.ended.clear();
            lancador.abertos.clear();
        }
    };

    Servicos servicos;
    TestServer servidor;
    std::unique_ptr<TClientModule1> modulo;

    bool inicia(const QStringList &extras = {})
    {
        QString erro;
        if (!servidor.inicia(TestServer::Backend::Sqlite, erro, extras)) {
            qWarning("stand-in server: %s", qPrintable(erro));
            return false;
        }
        modulo = std::make_unique<TClientModule1>();
        modulo->defineServidor(QStringLiteral("127.0.0.1"), servidor.porta());
        modulo->defineTempos(10000, 10000);
        createDialogs();
        installServices(&servicos);
        return true;
    }

    // State of the program between cases.
    void reinicia()
    {
        clearLoginState();
        servicos.reinicia();
    }

    ~ClientEnvironment() { installServices(nullptr); }

    // Runs a command on the server the way the client does, to arrange the data of a case.
    static void comando(const QString &sql) { sendCommand(sql); }
};

// Shows a window and waits until it is the active one, so focus changes behave as for a user.
inline bool mostraAtiva(QWidget *janela)
{
    janela->show();
    QApplication::setActiveWindow(janela);
    return QTest::qWaitForWindowActive(janela);
}
