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

const QString kSecao = QStringLiteral("Configuracao");
const QString kTitulo = QStringLiteral("Atençao");
const QString kArquivoMantido = QStringLiteral(" O arquivo atual foi mantido.");
const QString kSignatureSuffix = QStringLiteral(".sig");

// Reading stops at this much waiting in the socket; the rest stays with the system until we catch up.
constexpr qint64 kBufferDoSocket = qint64(1024) * 1024;

QString motivoDoSocket(QAbstractSocket::SocketError erro, const QString &textoDoSistema)
{
    switch (erro) {
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("conexão recusada");
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("servidor não encontrado");
    case QAbstractSocket::SocketTimeoutError:
        return QStringLiteral("tempo esgotado");
    case QAbstractSocket::NetworkError:
        return QStringLiteral("falha na rede");
    default:
        return textoDoSistema;
    }
}

// Another table seen through: the two below change only what ending a process does.
class TabelaRepassada : public platform::Processes
{
public:
    explicit TabelaRepassada(platform::Processes &tabela) : m_tabela(tabela) {}

    QList<platform::ProcessEntry> snapshot() override { return m_tabela.snapshot(); }
    qint64 currentSession() override { return m_tabela.currentSession(); }
    bool terminate(qint64 pid) override { return m_tabela.terminate(pid); }
    bool waitForExit(qint64 pid, int timeoutMs) override { return m_tabela.waitForExit(pid, timeoutMs); }

private:
    platform::Processes &m_tabela;
};

// Holds back the ending of this process until both passes over the updaters have run: the first pass
// would otherwise end this process before the second reaches updaters named in another letter case.
class FimProprioAdiado final : public TabelaRepassada
{
public:
    using TabelaRepassada::TabelaRepassada;

    bool terminate(qint64 pid) override
    {
        if (pid == QCoreApplication::applicationPid()) {
            m_proprioPedido = true;
            return true;
        }
        return TabelaRepassada::terminate(pid);
    }

    bool m_proprioPedido = false;
};

// An update whose signature does not match the configured key: refused, the program as it was.
QString refusalText(const QString &name, const QString &reason)
{
    return QStringLiteral("Atualização recusada: a assinatura de \"%1\" não confere%2. O programa atual foi "
                          "mantido.")
        .arg(name, reason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(reason));
}

// Keeps the ids of the processes whose ending the system accepted, to wait for them afterwards.
class EncerradosRegistrados final : public TabelaRepassada
{
public:
    using TabelaRepassada::TabelaRepassada;

    bool terminate(qint64 pid) override
    {
        const bool encerrado = TabelaRepassada::terminate(pid);
        if (encerrado && !m_pids.contains(pid))
            m_pids.append(pid);
        return encerrado;
    }

    QList<qint64> m_pids;
};

void mostra(QWidget *pai, QMessageBox::Icon icone, const QString &texto)
{
    QMessageBox caixa(icone, kTitulo, texto, QMessageBox::Ok, pai);
    caixa.exec();
}

} // namespace

TForm1::TForm1(platform::Processes &processos, platform::FailureReport relataFalha, const QString &pasta,
               int tempoLimiteMs, QWidget *parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::TForm1>()), m_processos(processos),
      m_relataFalha(std::move(relataFalha)),
      m_pasta(pasta.isEmpty() ? QCoreApplication::applicationDirPath() : pasta),
      m_tempoLimiteMs(tempoLimiteMs)
{
    montaJanela();
    FormCreate();
}

TForm1::~TForm1()
{
    // The socket outlives this part of the window while children are deleted: no more notifications here.
    m_encerrando = true;
    ClientSocket1->disconnect(this);
    ClientSocket1->abort();
}

void TForm1::montaJanela()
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

    m_tempoLimite = new QTimer(this);
    m_tempoLimite->setSingleShot(true);
    m_tempoLimite->setInterval(m_tempoLimiteMs);
    connect(m_tempoLimite, &QTimer::timeout, this, &TForm1::tempoLimiteEsgotado);

    ClientSocket1 = new QTcpSocket(this);
    ClientSocket1->setObjectName(QStringLiteral("ClientSocket1"));
    ClientSocket1->setReadBufferSize(kBufferDoSocket);
    connect(ClientSocket1, &QTcpSocket::connected, this, &TForm1::ClientSocket1Connect);
    connect(ClientSocket1, &QTcpSocket::readyRead, this, &TForm1::ClientSocket1Read);
    connect(ClientSocket1, &QTcpSocket::disconnected, this, &TForm1::ClientSocket1Disconnect);
    connect(ClientSocket1, &QTcpSocket::errorOccurred, this, &TForm1::ClientSocket1Error);

    if (const QScreen *tela = QGuiApplication::primaryScreen())
        move(tela->availableGeometry().center() - rect().center());
}

void TForm1::ApagaProcessos(const QString &sPrograma)
{
    ::ApagaProcessos(sPrograma, m_processos, m_relataFalha);
}

int TForm1::KillTask(const QString &ExeFileName)
{
    return ::KillTask(ExeFileName, m_processos);
}

void TForm1::relataFalha(const QString &texto)
{
    QMessageBox caixa(QMessageBox::NoIcon, QString(), texto, QMessageBox::Ok);
    caixa.exec();
}

void TForm1::FormCreate()
{
    encerraProgramas();

    sCaminho_System = QDir(m_pasta).absolutePath() + QLatin1Char('/') + QStringLiteral("Config_System.ini");
    removeSobras();

    leServidor();

    // Without a settings file there is nothing to ask for; the timer's step says so.
    if (QFileInfo::exists(sCaminho_System) && m_erroConfiguracao.isEmpty()) {
        ClientSocket1->connectToHost(m_servidor, m_porta);
        m_tempoLimite->start();
    }
    Timer1->start();
}

// Each name goes through both operations, ApagaProcessos first. A program lets go of its file only once it
// has exited, so the ended ones are waited for (up to a bound) before anything is fetched.
void TForm1::encerraProgramas()
{
    EncerradosRegistrados encerrados(m_processos);
    for (const QString &nome : {QStringLiteral("VORNEXA.EXE"), QStringLiteral("prjMarvessa.exe")}) {
        ::ApagaProcessos(nome, encerrados, m_relataFalha);
        ::KillTask(nome, encerrados);
    }
    const QDeadlineTimer prazo(kEsperaEncerradosMs);
    for (const qint64 pid : std::as_const(encerrados.m_pids))
        m_processos.waitForExit(pid, int(prazo.remainingTime()));
}

// What an earlier update left beside the program file: the old file moved aside, an unfinished new one.
void TForm1::removeSobras()
{
    const QString destino =
        resolveTargetPath(m_pasta, LerIni(sCaminho_System, QStringLiteral("sistema"), kSecao));
    if (!destino.isEmpty())
        platform::removeReplaceLeftovers(destino);
}

void TForm1::leServidor()
{
    m_erroConfiguracao.clear();
    m_porta = kPortaPadrao;
    m_servidor = LerIni(sCaminho_System, QStringLiteral("servidor"), kSecao).trimmed();
    if (m_servidor.isEmpty())
        m_servidor = servidorPadrao();
    const QString porta = LerIni(sCaminho_System, QStringLiteral("porta"), kSecao).trimmed();
    if (!porta.isEmpty()) {
        bool ok = false;
        const uint valor = porta.toUInt(&ok);
        if (!ok || valor == 0 || valor > 65535)
            m_erroConfiguracao = QStringLiteral("Porta do servidor de atualização inválida em %1: \"%2\".")
                                     .arg(QDir::toNativeSeparators(sCaminho_System), porta);
        else
            m_porta = static_cast<quint16>(valor);
    }
    // Without a key the file is taken as it comes: servers of the network that sign nothing keep working.
    m_signatureCheck.reset();
    const QString chave = LerIni(sCaminho_System, QStringLiteral("chave"), kSecao).trimmed();
    if (!chave.isEmpty() && m_erroConfiguracao.isEmpty()) {
        m_signatureCheck = signatureCheckFor(chave);
        if (!m_signatureCheck)
            m_erroConfiguracao =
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
    m_encerrando = true;
    Timer1->stop();
    m_tempoLimite->stop();
    if (m_recebimento)
        m_recebimento->abandon();
    m_signatureTransfer.reset();
}

void TForm1::Timer1Timer()
{
    Timer1->stop();
    m_ui->ATUALIZAR->click();
}

void TForm1::ATUALIZARClick()
{
    if (m_encerrando || m_pedidoPendente || m_pedidoEnviado)
        return;
    const QString arquivoIni = QDir::toNativeSeparators(sCaminho_System);
    if (!QFileInfo::exists(sCaminho_System)) {
        falha(QStringLiteral("Arquivo de configuração não encontrado: %1").arg(arquivoIni));
        return;
    }
    const bool semConexao = ClientSocket1->state() == QAbstractSocket::UnconnectedState;
    // The settings file appeared after the start: its server counts.
    if (semConexao)
        leServidor();
    if (!m_erroConfiguracao.isEmpty()) {
        falha(m_erroConfiguracao);
        return;
    }
    m_sistema = LerIni(sCaminho_System, QStringLiteral("sistema"), kSecao);
    if (m_sistema.isEmpty()) {
        falha(QStringLiteral("O arquivo a atualizar não foi informado em %1 (seção \"Configuracao\", chave "
                             "\"sistema\").")
                  .arg(arquivoIni));
        return;
    }
    const QString destino = resolveTargetPath(m_pasta, m_sistema);
    if (destino.isEmpty()) {
        falha(QStringLiteral("Nome de arquivo inválido em %1: \"%2\". O arquivo a atualizar deve ficar "
                             "dentro da pasta do Renovex.")
                  .arg(arquivoIni, m_sistema));
        return;
    }

    // The temporary file comes first, so that an unwritable folder shows before anything is fetched.
    m_recebimento = std::make_unique<UpdateReceiver>(destino);
    if (!m_recebimento->prepare()) {
        falha(textoDaFalha());
        return;
    }
    // The signature comes first: a missing or oversized one is refused before the program file is moved.
    if (m_signatureCheck)
        m_signatureTransfer = std::make_unique<UpdateReceiver>(
            UpdateReceiver::InMemory{platform::SignatureCheck::kMaxSignatureSize});
    m_pedido = toWindows1252(m_signatureTransfer ? m_sistema + kSignatureSuffix : m_sistema);
    m_pedidoPendente = true;
    if (semConexao) {
        ClientSocket1->connectToHost(m_servidor, m_porta);
        m_tempoLimite->start();
    }
    // A request made before the connection is up waits for it instead of being lost.
    if (ClientSocket1->state() == QAbstractSocket::ConnectedState)
        enviaPedido();
}

void TForm1::enviaPedido()
{
    m_pedidoPendente = false;
    m_pedidoEnviado = true;
    ClientSocket1->write(m_pedido);
    m_tempoLimite->start();
    // A reply that came before the request was sent is read now.
    if (ClientSocket1->bytesAvailable() > 0)
        ClientSocket1Read();
}

void TForm1::ClientSocket1Connect()
{
    if (m_encerrando)
        return;
    m_tempoLimite->start();
    if (m_pedidoPendente)
        enviaPedido();
}

void TForm1::ClientSocket1Read()
{
    if (m_encerrando || !m_recebimento || !m_pedidoEnviado)
        return;
    m_tempoLimite->start();
    advance(currentTransfer().receive(*ClientSocket1));
}

// The signature while it is being fetched, then the program file.
UpdateReceiver &TForm1::currentTransfer() const
{
    return m_signatureTransfer ? *m_signatureTransfer : *m_recebimento;
}

void TForm1::advance(UpdateReceiver::State estado)
{
    if (m_signatureTransfer) {
        if (estado == UpdateReceiver::State::Failed)
            falha(signatureFaultText());
        else if (estado == UpdateReceiver::State::Complete)
            requestProgramFile();
        return;
    }
    mostraProgresso();
    if (estado == UpdateReceiver::State::Failed)
        falha(textoDaFalha());
    else if (estado == UpdateReceiver::State::Complete)
        concluiAtualizacao();
}

// The signature is in hand: its connection ends, and the program file is asked for on a new one.
void TForm1::requestProgramFile()
{
    m_recebimento->requireSignature(std::move(m_signatureCheck), m_signatureTransfer->content());
    m_signatureTransfer.reset();
    m_switchingConnection = true;
    ClientSocket1->abort();
    m_switchingConnection = false;
    m_pedido = toWindows1252(m_sistema);
    m_pedidoEnviado = false;
    m_pedidoPendente = true;
    // Not from inside the old connection's notification.
    QMetaObject::invokeMethod(this, &TForm1::connectForProgramFile, Qt::QueuedConnection);
}

void TForm1::connectForProgramFile()
{
    if (m_encerrando)
        return;
    ClientSocket1->connectToHost(m_servidor, m_porta);
    m_tempoLimite->start();
}

void TForm1::mostraProgresso()
{
    const qint64 total = m_recebimento->announced();
    if (total <= 0)
        return;
    // A bar holds 32-bit values: larger files move it in units of a power of two.
    if (!m_maximoDefinido) {
        m_maximoDefinido = true;
        while ((total >> m_escalaProgresso) > std::numeric_limits<int>::max())
            ++m_escalaProgresso;
        m_ui->ProgressBar1->setMaximum(static_cast<int>(total >> m_escalaProgresso));
    }
    m_ui->ProgressBar1->setValue(static_cast<int>(m_recebimento->received() >> m_escalaProgresso));
}

void TForm1::ClientSocket1Disconnect()
{
    if (m_encerrando || m_switchingConnection)
        return;
    if (m_recebimento && m_pedidoEnviado) {
        // Whatever arrived with the close still counts.
        UpdateReceiver &transfer = currentTransfer();
        if (transfer.receive(*ClientSocket1) != UpdateReceiver::State::Complete)
            transfer.endOfInput();
        advance(transfer.state());
        return;
    }
    falha(QStringLiteral("Problema de conexão. O servidor de atualização %1:%2 encerrou a conexão.")
              .arg(m_servidor)
              .arg(m_porta) +
          kArquivoMantido);
}

void TForm1::ClientSocket1Error(QAbstractSocket::SocketError erro)
{
    // A close by the server is judged by what had arrived by then.
    if (m_encerrando || m_switchingConnection || erro == QAbstractSocket::RemoteHostClosedError)
        return;
    falha(QStringLiteral("Problema de conexão. Não foi possível falar com o servidor de atualização %1:%2 "
                         "(%3).")
              .arg(m_servidor)
              .arg(m_porta)
              .arg(motivoDoSocket(erro, ClientSocket1->errorString())) +
          kArquivoMantido);
}

void TForm1::tempoLimiteEsgotado()
{
    if (m_encerrando)
        return;
    falha(QStringLiteral("Problema de conexão. O servidor de atualização %1:%2 não respondeu em %3 segundos.")
              .arg(m_servidor)
              .arg(m_porta)
              .arg((m_tempoLimiteMs + 999) / 1000) +
          kArquivoMantido);
}

QString TForm1::textoDaFalha() const
{
    const UpdateReceiver &r = *m_recebimento;
    const QString nome = m_sistema;
    switch (r.fault()) {
    case UpdateReceiver::Fault::EmptyFile:
        return QStringLiteral("Ocorreu um erro na atualização: o servidor informou um arquivo vazio para "
                              "\"%1\".")
                   .arg(nome) +
               kArquivoMantido;
    case UpdateReceiver::Fault::NegativeLength:
        return QStringLiteral("Ocorreu um erro na atualização: o servidor informou um tamanho inválido (%1) "
                              "para \"%2\".")
                   .arg(r.announced())
                   .arg(nome) +
               kArquivoMantido;
    case UpdateReceiver::Fault::TooMuchData:
        return QStringLiteral(
                   "Ocorreu um erro na atualização: o servidor enviou mais dados do que os %1 bytes "
                   "informados para \"%2\".")
                   .arg(r.announced())
                   .arg(nome) +
               kArquivoMantido;
    case UpdateReceiver::Fault::NoReply:
        return QStringLiteral("Problema de conexão. O servidor de atualização encerrou a conexão sem enviar "
                              "\"%1\".")
                   .arg(nome) +
               kArquivoMantido;
    case UpdateReceiver::Fault::ClosedEarly:
        return QStringLiteral("Problema de conexão. A conexão foi encerrada antes do fim do arquivo \"%1\" "
                              "(recebidos %2 de %3 bytes).")
                   .arg(nome)
                   .arg(r.received())
                   .arg(r.announced()) +
               kArquivoMantido;
    case UpdateReceiver::Fault::WriteFailed:
        return QStringLiteral("Ocorreu o seguinte erro: não foi possível gravar o arquivo %1 (%2).")
                   .arg(QDir::toNativeSeparators(r.targetPath()), r.fileError()) +
               kArquivoMantido;
    case UpdateReceiver::Fault::BadSignature:
        return refusalText(nome,
                           QStringLiteral("ela não é deste arquivo ou não foi feita pela chave configurada"));
    case UpdateReceiver::Fault::TooLarge:
    case UpdateReceiver::Fault::None:
        break;
    }
    return QStringLiteral("Ocorreu um erro na atualização.") + kArquivoMantido;
}

QString TForm1::signatureFaultText() const
{
    const UpdateReceiver &r = *m_signatureTransfer;
    const QString nome = m_sistema;
    switch (r.fault()) {
    case UpdateReceiver::Fault::NoReply:
        return refusalText(nome, QStringLiteral("o servidor não enviou \"%1\"").arg(nome + kSignatureSuffix));
    case UpdateReceiver::Fault::EmptyFile:
        return refusalText(nome, QStringLiteral("a assinatura veio vazia"));
    case UpdateReceiver::Fault::NegativeLength:
    case UpdateReceiver::Fault::TooLarge:
        return refusalText(nome,
                           QStringLiteral("tamanho de assinatura inválido: %1 bytes").arg(r.announced()));
    case UpdateReceiver::Fault::TooMuchData:
    case UpdateReceiver::Fault::ClosedEarly:
        return refusalText(nome, QStringLiteral("a assinatura não chegou com o tamanho informado"));
    case UpdateReceiver::Fault::WriteFailed:
    case UpdateReceiver::Fault::BadSignature:
    case UpdateReceiver::Fault::None:
        break;
    }
    return refusalText(nome, QString());
}

void TForm1::falha(const QString &texto)
{
    m_encerrando = true;
    Timer1->stop();
    m_tempoLimite->stop();
    if (m_recebimento)
        m_recebimento->abandon();
    ClientSocket1->abort();
    m_signatureTransfer.reset();
    mostra(this, QMessageBox::Critical, texto);
    // The window has no title-bar buttons: it ends itself after the message.
    close();
}

void TForm1::concluiAtualizacao()
{
    m_encerrando = true;
    Timer1->stop();
    m_tempoLimite->stop();
    // The file is complete and in place: the client closes the connection.
    ClientSocket1->abort();
    mostra(this, QMessageBox::Information, QStringLiteral("Atualização realizada com sucesso."));
    m_recebimento.reset();
    m_ui->ProgressBar1->setValue(m_ui->ProgressBar1->minimum());

    FimProprioAdiado adiado(m_processos);
    ::ApagaProcessos(QStringLiteral("Renovex.exe"), adiado, m_relataFalha);
    ::KillTask(QStringLiteral("Renovex.exe"), adiado);
    if (adiado.m_proprioPedido)
        m_processos.terminate(QCoreApplication::applicationPid());
    // Still running (started under another name): nothing is left to do, so the window ends itself.
    close();
}
