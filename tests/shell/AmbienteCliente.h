#pragma once

#include "Consultas.h"
#include "Dialogos.h"
#include "EstadoLogin.h"
#include "JanelaModal.h"
#include "ModalAnswer.h"
#include "Relogio.h"
#include "ServidorTeste.h"
#include "UCM.h"
#include "platform/Launcher.h"
#include "platform/Processes.h"

#include <QApplication>
#include <QTest>
#include <memory>

// A stand-in data server on a free port with a fresh demo database, the client's data module pointed at it,
// the real dialog windows, and the program's ending and process operations recorded instead of carried out.
class AmbienteCliente
{
public:
    struct Processos : platform::Processes
    {
        QList<platform::ProcessEntry> entradas;
        QList<qint64> encerrados;
        QList<platform::ProcessEntry> snapshot() override { return entradas; }
        bool terminate(qint64 pid) override
        {
            encerrados.append(pid);
            return true;
        }
    };
    struct Lancador : platform::Launcher
    {
        QStringList abertos;
        bool openBesideExecutable(const QString &nome) override
        {
            abertos.append(nome);
            return true;
        }
    };

    Processos processos;
    Lancador lancador;
    ServidorTeste servidor;
    std::unique_ptr<TClientModule1> modulo;
    int encerramentos = 0;

    bool inicia(const QStringList &extras = {})
    {
        QString erro;
        if (!servidor.inicia(ServidorTeste::Backend::Sqlite, erro, extras)) {
            qWarning("stand-in server: %s", qPrintable(erro));
            return false;
        }
        modulo = std::make_unique<TClientModule1>();
        modulo->defineServidor(QStringLiteral("127.0.0.1"), servidor.porta());
        modulo->defineTempos(10000, 10000);
        CriaDialogos();
        platform::setProcesses(&processos);
        platform::setLauncher(&lancador);
        DefineAcaoDeEncerramento([this] { ++encerramentos; });
        return true;
    }

    // State of the program between cases.
    void reinicia()
    {
        limpaEstadoLogin();
        ReiniciaEncerramento();
        encerramentos = 0;
        DefineHojeNoComputador(QDate());
        processos.encerrados.clear();
        lancador.abertos.clear();
    }

    ~AmbienteCliente()
    {
        platform::setProcesses(nullptr);
        platform::setLauncher(nullptr);
        DefineAcaoDeEncerramento({});
    }

    // Runs a command on the server the way the client does, to arrange the data of a case.
    static void comando(const QString &sql) { EnviaComando(sql); }
};

// Shows a window and waits until it is the active one, so focus changes behave as for a user.
inline bool mostraAtiva(QWidget *janela)
{
    janela->show();
    QApplication::setActiveWindow(janela);
    return QTest::qWaitForWindowActive(janela);
}
