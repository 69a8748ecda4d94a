#include "updater/URenovex.h"

#include "common/Windows1252.h"
#include "common/platform/FileReplace.h"
#include "common/platform/Processes.h"
#include "common/uFuncoes.h"
#include "ui_URenovex.h"
#include "updater/ProfileIni.h"
#include "updater/UpdateTarget.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QScreen>
#include <QTcpSocket>
#include <QTimer>

#include <limits>

namespace {

const QString kSection = QStringLiteral("Configuracao");
const QString kCaption = QStringLiteral("Atençao");
const QString kFileKept = QStringLiteral(" O arquivo atual foi mantido.");
const QString kSignatureSuffix = QStringLiteral(".sig");

// Reading stops at this much waiting in the socket; the rest stays with the system until we catch up.
constexpr qint64 kSocketBuffer = qint64(1024) * 1024;

QString socketReason(QAbstractSocket::SocketError error, const QString &systemText)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("conexão recusada");
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("servidor não encontrado");
    case QAbstractSocket::SocketTimeoutError:
        return QStringLiteral("tempo esgotado");
    case QAbstractSocket::NetworkError:
        return QStringLiteral("falha na rede");
    default:
        return systemText;
    }
}

// Another table seen through: the two below change only what ending a process does.
class ForwardingTable : public platform::Processes
{
public:
    explicit ForwardingTable(platform::Processes &table) : m_table(table) {}

    QList<platform::ProcessEntry> snapshot() override { return m_table.snapshot(); }
    qint64 currentSession() override { return m_table.currentSession(); }
    bool terminate(qint64 pid) override { return m_table.terminate(pid); }
    bool waitForExit(qint64 pid, int timeoutMs) override { return m_table.waitForExit(pid, timeoutMs); }

private:
    platform::Processes &m_table;
};

// Holds back the ending of this process until both passes over the updaters have run: the first pass
// would otherwise end this process before the second reaches updaters named in another letter case.
class OwnEndDeferred final : public ForwardingTable
{
public:
    using ForwardingTable::ForwardingTable;

    bool terminate(qint64 pid) override
    {
        if (pid == QCoreApplication::applicationPid()) {
            m_ownEndAsked = true;
            return true;
        }
        return ForwardingTable::terminate(pid);
    }

    bool m_ownEndAsked = false;
};

// An update whose signature does not match the configured key: refused, the program as it was.
QString refusalText(const QString &name, const QString &reason)
{
    return QStringLiteral("Atualização recusada: a assinatura de \"%1\" não confere%2. O programa atual foi "
                          "mantido.")
        .arg(name, reason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(reason));
}

// Keeps the ids of the processes whose ending the system accepted, to wait for them afterwards.
class RecordedEndings final : public ForwardingTable
{
public:
    using ForwardingTable::ForwardingTable;

    bool terminate(qint64 pid) override
    {
        const bool ended = ForwardingTable::terminate(pid);
        if (ended && !m_pids.contains(pid))
            m_pids.append(pid);
        return ended;
    }

    QList<qint64> m_pids;
};

void showMessage(QWidget *parent, QMessageBox::Icon icon, const QString &text)
{
    QMessageBox box(icon, kCaption, text, QMessageBox::Ok, parent);
    box.exec();
}

} // namespace

TForm1::TForm1(platform::Processes &processes, platform::FailureReport failureReport, const QString &folder,
               int timeoutMs, QWidget *parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::TForm1>()), m_processes(processes),
      m_failureReport(std::move(failureReport)),
      m_folder(folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder), m_timeoutMs(timeoutMs)
{
    buildWindow();
    FormCreate();
}

TForm1::~TForm1()
{
    // The socket outlives this part of the window while children are deleted: no more notifications here.
    m_ending = true;
    ClientSocket1->disconnect(this);
    ClientSocket1->abort();
}

void TForm1::buildWindow()
{
    // No title-bar buttons at all: the updater ends itself.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setAttribute(Qt::WA_DeleteOnClose);
    m_ui->setupUi(this);
    connect(m_ui->ATUALIZAR, &QPushButton::clicked, this, &TForm1::ATUALIZARClick);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);

    m_timeoutTimer = new QTimer(this);
    m_timeoutTimer->setSingleShot(true);
    m_timeoutTimer->setInterval(m_timeoutMs);
    connect(m_timeoutTimer, &QTimer::timeout, this, &TForm1::timedOut);

    ClientSocket1 = new QTcpSocket(this);
    ClientSocket1->setObjectName(QStringLiteral("ClientSocket1"));
    ClientSocket1->setReadBufferSize(kSocketBuffer);
    connect(ClientSocket1, &QTcpSocket::connected, this, &TForm1::ClientSocket1Connect);
    connect(ClientSocket1, &QTcpSocket::readyRead, this, &TForm1::ClientSocket1Read);
    connect(ClientSocket1, &QTcpSocket::disconnected, this, &TForm1::ClientSocket1Disconnect);
    connect(ClientSocket1, &QTcpSocket::errorOccurred, this, &TForm1::ClientSocket1Error);

    if (const QScreen *desktop = QGuiApplication::primaryScreen())
        move(desktop->availableGeometry().center() - rect().center());
}

void TForm1::ApagaProcessos(const QString &sPrograma)
{
    ::ApagaProcessos(sPrograma, m_processes, m_failureReport);
}

int TForm1::KillTask(const QString &ExeFileName)
{
    return ::KillTask(ExeFileName, m_processes);
}

void TForm1::reportFailure(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, QString(), text, QMessageBox::Ok);
    box.exec();
}

void TForm1::FormCreate()
{
    endPrograms();

    sCaminho_System = QDir(m_folder).absolutePath() + QLatin1Char('/') + QStringLiteral("Config_System.ini");
    removeLeftovers();

    readServer();

    // Without a settings file there is nothing to ask for; the timer's step says so.
    if (QFileInfo::exists(sCaminho_System) && m_settingsError.isEmpty()) {
        ClientSocket1->connectToHost(m_server, m_port);
        m_timeoutTimer->start();
    }
    Timer1->start();
}

// Each name goes through both operations, ApagaProcessos first. A program lets go of its file only once it
// has exited, so the ended ones are waited for (up to a bound) before anything is fetched.
void TForm1::endPrograms()
{
    RecordedEndings endings(m_processes);
    for (const QString &name : {QStringLiteral("VORNEXA.EXE"), QStringLiteral("prjMarvessa.exe")}) {
        ::ApagaProcessos(name, endings, m_failureReport);
        ::KillTask(name, endings);
    }
    const QDeadlineTimer deadline(kEndedExitWaitMs);
    for (const qint64 pid : std::as_const(endings.m_pids))
        m_processes.waitForExit(pid, int(deadline.remainingTime()));
}

// What an earlier update left beside the program file: the old file moved aside, an unfinished new one.
void TForm1::removeLeftovers()
{
    const QString target =
        resolveTargetPath(m_folder, LerIni(sCaminho_System, QStringLiteral("sistema"), kSection));
    if (!target.isEmpty())
        platform::removeReplaceLeftovers(target);
}

void TForm1::readServer()
{
    m_settingsError.clear();
    m_port = kDefaultPort;
    m_server = LerIni(sCaminho_System, QStringLiteral("servidor"), kSection).trimmed();
    if (m_server.isEmpty())
        m_server = defaultServer();
    const QString portText = LerIni(sCaminho_System, QStringLiteral("porta"), kSection).trimmed();
    if (!portText.isEmpty()) {
        bool ok = false;
        const uint value = portText.toUInt(&ok);
        if (!ok || value == 0 || value > 65535)
            m_settingsError = QStringLiteral("Porta do servidor de atualização inválida em %1: \"%2\".")
                                  .arg(QDir::toNativeSeparators(sCaminho_System), portText);
        else
            m_port = static_cast<quint16>(value);
    }
    // Without a key the file is taken as it comes: servers of the network that sign nothing keep working.
    m_signatureCheck.reset();
    const QString key = LerIni(sCaminho_System, QStringLiteral("chave"), kSection).trimmed();
    if (!key.isEmpty() && m_settingsError.isEmpty()) {
        m_signatureCheck = signatureCheckFor(key);
        if (!m_signatureCheck)
            m_settingsError =
                QStringLiteral(
                    "Chave de verificação das atualizações inválida em %1: o valor de \"chave\" não "
                    "é uma chave pública P-256 em base64. Nada foi atualizado.")
                    .arg(QDir::toNativeSeparators(sCaminho_System));
    }
}

void TForm1::closeEvent(QCloseEvent *event)
{
    FormClose();
    event->accept();
}

void TForm1::FormClose()
{
    // Closing in the middle of a transfer keeps the old file.
    m_ending = true;
    Timer1->stop();
    m_timeoutTimer->stop();
    if (m_programTransfer)
        m_programTransfer->abandon();
    m_signatureTransfer.reset();
}

void TForm1::Timer1Timer()
{
    Timer1->stop();
    m_ui->ATUALIZAR->click();
}

void TForm1::ATUALIZARClick()
{
    if (m_ending || m_requestPending || m_requestSent)
        return;
    const QString iniFile = QDir::toNativeSeparators(sCaminho_System);
    if (!QFileInfo::exists(sCaminho_System)) {
        fail(QStringLiteral("Arquivo de configuração não encontrado: %1").arg(iniFile));
        return;
    }
    const bool unconnected = ClientSocket1->state() == QAbstractSocket::UnconnectedState;
    // The settings file appeared after the start: its server counts.
    if (unconnected)
        readServer();
    if (!m_settingsError.isEmpty()) {
        fail(m_settingsError);
        return;
    }
    m_programName = LerIni(sCaminho_System, QStringLiteral("sistema"), kSection);
    if (m_programName.isEmpty()) {
        fail(QStringLiteral("O arquivo a atualizar não foi informado em %1 (seção \"Configuracao\", chave "
                            "\"sistema\").")
                 .arg(iniFile));
        return;
    }
    const QString target = resolveTargetPath(m_folder, m_programName);
    if (target.isEmpty()) {
        fail(QStringLiteral("Nome de arquivo inválido em %1: \"%2\". O arquivo a atualizar deve ficar "
                            "dentro da pasta do Renovex.")
                 .arg(iniFile, m_programName));
        return;
    }

    // The temporary file comes first, so that an unwritable folder shows before anything is fetched.
    m_programTransfer = std::make_unique<UpdateReceiver>(target);
    if (!m_programTransfer->prepare()) {
        fail(faultText());
        return;
    }
    // The signature comes first: a missing or oversized one is refused before the program file is moved.
    if (m_signatureCheck)
        m_signatureTransfer = std::make_unique<UpdateReceiver>(
            UpdateReceiver::InMemory{platform::SignatureCheck::kMaxSignatureSize});
    m_request = toWindows1252(m_signatureTransfer ? m_programName + kSignatureSuffix : m_programName);
    m_requestPending = true;
    if (unconnected) {
        ClientSocket1->connectToHost(m_server, m_port);
        m_timeoutTimer->start();
    }
    // A request made before the connection is up waits for it instead of being lost.
    if (ClientSocket1->state() == QAbstractSocket::ConnectedState)
        sendRequest();
}

void TForm1::sendRequest()
{
    m_requestPending = false;
    m_requestSent = true;
    ClientSocket1->write(m_request);
    m_timeoutTimer->start();
    // A reply that came before the request was sent is read now.
    if (ClientSocket1->bytesAvailable() > 0)
        ClientSocket1Read();
}

void TForm1::ClientSocket1Connect()
{
    if (m_ending)
        return;
    m_timeoutTimer->start();
    if (m_requestPending)
        sendRequest();
}

void TForm1::ClientSocket1Read()
{
    if (m_ending || !m_programTransfer || !m_requestSent)
        return;
    m_timeoutTimer->start();
    advance(currentTransfer().receive(*ClientSocket1));
}

// The signature while it is being fetched, then the program file.
UpdateReceiver &TForm1::currentTransfer() const
{
    return m_signatureTransfer ? *m_signatureTransfer : *m_programTransfer;
}

void TForm1::advance(UpdateReceiver::State state)
{
    if (m_signatureTransfer) {
        if (state == UpdateReceiver::State::Failed)
            fail(signatureFaultText());
        else if (state == UpdateReceiver::State::Complete)
            requestProgramFile();
        return;
    }
    showProgress();
    if (state == UpdateReceiver::State::Failed)
        fail(faultText());
    else if (state == UpdateReceiver::State::Complete)
        completeUpdate();
}

// The signature is in hand: its connection ends, and the program file is asked for on a new one.
void TForm1::requestProgramFile()
{
    m_programTransfer->requireSignature(std::move(m_signatureCheck), m_signatureTransfer->content());
    m_signatureTransfer.reset();
    m_switchingConnection = true;
    ClientSocket1->abort();
    m_switchingConnection = false;
    m_request = toWindows1252(m_programName);
    m_requestSent = false;
    m_requestPending = true;
    // Not from inside the old connection's notification.
    QMetaObject::invokeMethod(this, &TForm1::connectForProgramFile, Qt::QueuedConnection);
}

void TForm1::connectForProgramFile()
{
    if (m_ending)
        return;
    ClientSocket1->connectToHost(m_server, m_port);
    m_timeoutTimer->start();
}

void TForm1::showProgress()
{
    const qint64 total = m_programTransfer->announced();
    if (total <= 0)
        return;
    // A bar holds 32-bit values: larger files move it in units of a power of two.
    if (!m_maximumSet) {
        m_maximumSet = true;
        while ((total >> m_progressShift) > std::numeric_limits<int>::max())
            ++m_progressShift;
        m_ui->ProgressBar1->setMaximum(static_cast<int>(total >> m_progressShift));
    }
    m_ui->ProgressBar1->setValue(static_cast<int>(m_programTransfer->received() >> m_progressShift));
}

void TForm1::ClientSocket1Disconnect()
{
    if (m_ending || m_switchingConnection)
        return;
    if (m_programTransfer && m_requestSent) {
        // Whatever arrived with the close still counts.
        UpdateReceiver &transfer = currentTransfer();
        if (transfer.receive(*ClientSocket1) != UpdateReceiver::State::Complete)
            transfer.endOfInput();
        advance(transfer.state());
        return;
    }
    fail(QStringLiteral("Problema de conexão. O servidor de atualização %1:%2 encerrou a conexão.")
             .arg(m_server)
             .arg(m_port) +
         kFileKept);
}

void TForm1::ClientSocket1Error(QAbstractSocket::SocketError error)
{
    // A close by the server is judged by what had arrived by then.
    if (m_ending || m_switchingConnection || error == QAbstractSocket::RemoteHostClosedError)
        return;
    fail(QStringLiteral("Problema de conexão. Não foi possível falar com o servidor de atualização %1:%2 "
                        "(%3).")
             .arg(m_server)
             .arg(m_port)
             .arg(socketReason(error, ClientSocket1->errorString())) +
         kFileKept);
}

void TForm1::timedOut()
{
    if (m_ending)
        return;
    fail(QStringLiteral("Problema de conexão. O servidor de atualização %1:%2 não respondeu em %3 segundos.")
             .arg(m_server)
             .arg(m_port)
             .arg((m_timeoutMs + 999) / 1000) +
         kFileKept);
}

QString TForm1::faultText() const
{
    const UpdateReceiver &r = *m_programTransfer;
    const QString name = m_programName;
    switch (r.fault()) {
    case UpdateReceiver::Fault::EmptyFile:
        return QStringLiteral("Ocorreu um erro na atualização: o servidor informou um arquivo vazio para "
                              "\"%1\".")
                   .arg(name) +
               kFileKept;
    case UpdateReceiver::Fault::NegativeLength:
        return QStringLiteral("Ocorreu um erro na atualização: o servidor informou um tamanho inválido (%1) "
                              "para \"%2\".")
                   .arg(r.announced())
                   .arg(name) +
               kFileKept;
    case UpdateReceiver::Fault::TooMuchData:
        return QStringLiteral(
                   "Ocorreu um erro na atualização: o servidor enviou mais dados do que os %1 bytes "
                   "informados para \"%2\".")
                   .arg(r.announced())
                   .arg(name) +
               kFileKept;
    case UpdateReceiver::Fault::NoReply:
        return QStringLiteral("Problema de conexão. O servidor de atualização encerrou a conexão sem enviar "
                              "\"%1\".")
                   .arg(name) +
               kFileKept;
    case UpdateReceiver::Fault::ClosedEarly:
        return QStringLiteral("Problema de conexão. A conexão foi encerrada antes do fim do arquivo \"%1\" "
                              "(recebidos %2 de %3 bytes).")
                   .arg(name)
                   .arg(r.received())
                   .arg(r.announced()) +
               kFileKept;
    case UpdateReceiver::Fault::WriteFailed:
        return QStringLiteral("Ocorreu o seguinte erro: não foi possível gravar o arquivo %1 (%2).")
                   .arg(QDir::toNativeSeparators(r.targetPath()), r.fileError()) +
               kFileKept;
    case UpdateReceiver::Fault::BadSignature:
        return refusalText(name,
                           QStringLiteral("ela não é deste arquivo ou não foi feita pela chave configurada"));
    case UpdateReceiver::Fault::TooLarge:
    case UpdateReceiver::Fault::None:
        break;
    }
    return QStringLiteral("Ocorreu um erro na atualização.") + kFileKept;
}

QString TForm1::signatureFaultText() const
{
    const UpdateReceiver &r = *m_signatureTransfer;
    const QString name = m_programName;
    switch (r.fault()) {
    case UpdateReceiver::Fault::NoReply:
        return refusalText(name, QStringLiteral("o servidor não enviou \"%1\"").arg(name + kSignatureSuffix));
    case UpdateReceiver::Fault::EmptyFile:
        return refusalText(name, QStringLiteral("a assinatura veio vazia"));
    case UpdateReceiver::Fault::NegativeLength:
    case UpdateReceiver::Fault::TooLarge:
        return refusalText(name,
                           QStringLiteral("tamanho de assinatura inválido: %1 bytes").arg(r.announced()));
    case UpdateReceiver::Fault::TooMuchData:
    case UpdateReceiver::Fault::ClosedEarly:
        return refusalText(name, QStringLiteral("a assinatura não chegou com o tamanho informado"));
    case UpdateReceiver::Fault::WriteFailed:
    case UpdateReceiver::Fault::BadSignature:
    case UpdateReceiver::Fault::None:
        break;
    }
    return refusalText(name, QString());
}

void TForm1::fail(const QString &text)
{
    m_ending = true;
    Timer1->stop();
    m_timeoutTimer->stop();
    if (m_programTransfer)
        m_programTransfer->abandon();
    ClientSocket1->abort();
    m_signatureTransfer.reset();
    showMessage(this, QMessageBox::Critical, text);
    // The window has no title-bar buttons: it ends itself after the message.
    close();
}

void TForm1::completeUpdate()
{
    m_ending = true;
    Timer1->stop();
    m_timeoutTimer->stop();
    // The file is complete and in place: the client closes the connection.
    ClientSocket1->abort();
    showMessage(this, QMessageBox::Information, QStringLiteral("Atualização realizada com sucesso."));
    m_programTransfer.reset();
    m_ui->ProgressBar1->setValue(m_ui->ProgressBar1->minimum());

    OwnEndDeferred deferred(m_processes);
    ::ApagaProcessos(QStringLiteral("Renovex.exe"), deferred, m_failureReport);
    ::KillTask(QStringLiteral("Renovex.exe"), deferred);
    if (deferred.m_ownEndAsked)
        m_processes.terminate(QCoreApplication::applicationPid());
    // Still running (started under another name): nothing is left to do, so the window ends itself.
    close();
}
