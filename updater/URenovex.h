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
    static constexpr quint16 kDefaultPort = 2038;
    static constexpr int kDefaultTimeoutMs = 30000;
    // How long the ended programs may take to exit, all together.
    static constexpr int kEndedExitWaitMs = 10000;
    static QString defaultServer() { return QStringLiteral("127.0.0.1"); }

    // processes: the process table the window ends programs in; failureReport: where a refused ending goes.
    // folder: the folder of Config_System.ini and of the files to update; empty for the executable's folder.
    // timeoutMs: how long the server may stay silent (connecting, or between two pieces of the reply).
    TForm1(platform::Processes &processes, platform::FailureReport failureReport,
           const QString &folder = QString(), int timeoutMs = kDefaultTimeoutMs, QWidget *parent = nullptr);
    ~TForm1() override;

    // The process operations of the shared helpers; the updater ignores KillTask's result.
    void ApagaProcessos(const QString &sPrograma);
    int KillTask(const QString &ExeFileName);

    // Shows a failure of the process operations in a plain message box.
    static void reportFailure(const QString &text);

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
    void ClientSocket1Error(QAbstractSocket::SocketError error);
    void timedOut();

private:
    void FormCreate();
    void endPrograms();
    void removeLeftovers();
    void FormClose();
    void buildWindow();
    void readServer();
    void sendRequest();
    UpdateReceiver &currentTransfer() const;
    void advance(UpdateReceiver::State state);
    void requestProgramFile();
    void connectForProgramFile();
    void showProgress();
    void completeUpdate();
    void fail(const QString &text);
    QString faultText() const;
    QString signatureFaultText() const;

    std::unique_ptr<Ui::TForm1> m_ui;
    // Not widgets, so outside the form; tests find them by these object names all the same.
    QTimer *Timer1 = nullptr;
    QTcpSocket *ClientSocket1 = nullptr;
    platform::Processes &m_processes;
    platform::FailureReport m_failureReport;
    QString m_folder;
    QString m_server;
    quint16 m_port = kDefaultPort;
    QString m_settingsError;
    QString m_programName;
    QByteArray m_request;
    bool m_requestPending = false;
    bool m_requestSent = false;
    bool m_ending = false;
    int m_progressShift = 0;
    bool m_maximumSet = false;
    int m_timeoutMs;
    QTimer *m_timeoutTimer = nullptr;
    std::unique_ptr<UpdateReceiver> m_programTransfer;
    // With "chave": the check the program file must pass, and the signature fetched before it.
    std::unique_ptr<platform::SignatureCheck> m_signatureCheck;
    std::unique_ptr<UpdateReceiver> m_signatureTransfer;
    bool m_switchingConnection = false;
};
