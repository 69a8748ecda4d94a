#pragma once

#include "common/platform/Processes.h"
#include "updater/UpdateReceiver.h"

#include <QAbstractSocket>
#include <QWidget>

#include <memory>

class QTcpSocket;
class QTimer;

namespace Ui {
class TForm1;
}

// The updater's only window: ends the program processes, fetches the program file named in Config_System.ini
// from the update server and puts it in place, then ends every updater. Any fault is shown in a message and
// the window ends itself, leaving the old file as it was. With a key in "chave", the file's signature
// (NAME.sig) is fetched first, on a connection of its own, and the file is put in place only when it matches.
class TForm1 : public QWidget
{
    Q_OBJECT

public:
    static constexpr quint16 kPortaPadrao = 2038;
    static constexpr int kTempoLimitePadraoMs = 30000;
    // How long the ended programs may take to exit, all together.
    static constexpr int kEsperaEncerradosMs = 10000;
    static QString servidorPadrao() { return QStringLiteral("127.0.0.1"); }

    // processos: the process table the window ends programs in; relataFalha: where a refused ending goes.
    // pasta: the folder of Config_System.ini and of the files to update; empty for the executable's folder.
    // tempoLimiteMs: how long the server may stay silent (connecting, or between two pieces of the reply).
    TForm1(platform::Processes &processos, platform::FailureReport relataFalha,
           const QString &pasta = QString(), int tempoLimiteMs = kTempoLimitePadraoMs,
           QWidget *parent = nullptr);
    ~TForm1() override;

    // The process operations of the shared helpers; the updater ignores KillTask's result.
    void ApagaProcessos(const QString &sPrograma);
    int KillTask(const QString &ExeFileName);

    // Shows a failure of the process operations in a plain message box.
    static void relataFalha(const QString &texto);

    QString sCaminho_System;

public slots:
    void Timer1Timer();
    void ATUALIZARClick();
    void ClientSocket1Read();

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void ClientSocket1Connect();
    void ClientSocket1Disconnect();
    void ClientSocket1Error(QAbstractSocket::SocketError erro);
    void tempoLimiteEsgotado();

private:
    void FormCreate();
    void encerraProgramas();
    void removeSobras();
    void FormClose();
    void montaJanela();
    void leServidor();
    void enviaPedido();
    UpdateReceiver &currentTransfer() const;
    void advance(UpdateReceiver::State estado);
    void requestProgramFile();
    void connectForProgramFile();
    void mostraProgresso();
    void concluiAtualizacao();
    void falha(const QString &texto);
    QString textoDaFalha() const;
    QString signatureFaultText() const;

    std::unique_ptr<Ui::TForm1> m_ui;
    // Not widgets, so outside the form; tests find them by these object names all the same.
    QTimer *Timer1 = nullptr;
    QTcpSocket *ClientSocket1 = nullptr;
    platform::Processes &m_processos;
    platform::FailureReport m_relataFalha;
    QString m_pasta;
    QString m_servidor;
    quint16 m_porta = kPortaPadrao;
    QString m_erroConfiguracao;
    QString m_sistema;
    QByteArray m_pedido;
    bool m_pedidoPendente = false;
    bool m_pedidoEnviado = false;
    bool m_encerrando = false;
    int m_escalaProgresso = 0;
    bool m_maximoDefinido = false;
    int m_tempoLimiteMs;
    QTimer *m_tempoLimite = nullptr;
    std::unique_ptr<UpdateReceiver> m_recebimento;
    // With "chave": the check the program file must pass, and the signature fetched before it.
    std::unique_ptr<platform::SignatureCheck> m_signatureCheck;
    std::unique_ptr<UpdateReceiver> m_signatureTransfer;
    bool m_switchingConnection = false;
};
