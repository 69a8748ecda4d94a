#include "client/shell/UAcesso.h"

#include "client/app/DataSet.h"
#include "client/app/LoginState.h"
#include "client/app/Messages.h"
#include "client/app/Queries.h"
#include "client/app/Services.h"
#include "client/dialogs/EnterNavigation.h"
#include "client/serverlink/UCM.h"
#include "client/shell/Images.h"
#include "client/shell/ProgramVersion.h"
#include "common/platform/Launcher.h"
#include "common/uFuncoes.h"
#include "ui_UAcesso.h"
#include "wireformat/ServerError.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QToolButton>

int &ContadorTentativasLogin()
{
    static int contador = 0;
    return contador;
}

TFAcesso::TFAcesso(QWidget *parent) : ModalWindow(parent), m_ui(std::make_unique<Ui::TFAcesso>())
{
    m_ui->setupUi(this);
    setObjectName(QStringLiteral("FAcesso"));
    setWindowIcon(Images::aplicacao());
    m_ui->Ilogo->setPixmap(Images::logo(QSize(426, 150)));
    m_ui->LVersao->setText(QStringLiteral("Versão ") + programVersion());
    m_ui->LVersao->setContentsMargins(0, 0, 12, 0);
    m_ui->bOK->setIcon(Images::glifo(Images::Glyph::Entrar));
    m_ui->Bcancelar->setIcon(Images::glifo(Images::Glyph::Sair));

    // Enter on the code and the company moves on; leaving the code lists the companies. Enter in the
    // password presses "Entrar" (the window's own filter).
    m_navegacao = new EnterNavigation(this);
    m_navegacao->onExit(m_ui->Operador, [this] { OperadorExit(); });
    m_navegacao->watch(m_ui->CBempresa);
    m_ui->Senha->installEventFilter(this);
    connect(m_ui->bOK, &QToolButton::clicked, this, &TFAcesso::bOKClick);
    connect(m_ui->Bcancelar, &QToolButton::clicked, this, &TFAcesso::BcancelarClick);

    m_ui->Operador->setFocus();
    FormCreate();
}

TFAcesso::~TFAcesso()
{
    // The controls outlive this body; the code field losing the focus as they go must not list companies.
    delete m_navegacao;
}

QString TFAcesso::sqlOperador(qint32 codigo)
{
    return QStringLiteral("select * from USUARIOS where CODIGO = ") + QString::number(codigo);
}

QString TFAcesso::sqlNomeEmpresa(const QString &codigo)
{
    return QStringLiteral("select FANTASIA from LOJAS where CODIGO = ") + Aspas(codigo);
}

QString TFAcesso::sqlEmpresa(const QString &codigo)
{
    return QStringLiteral("select NOME, FANTASIA, STATUS, CIDADE from LOJAS where CODIGO = ") + Aspas(codigo);
}

void TFAcesso::FormCreate()
{
    QString versao;
    try {
        versao = SMClientDoModulo()->Versao();
    } catch (const ServerError &erro) {
        // No handler of its own: the standard error box, then the window opens without a version check.
        QMessageBox::critical(nullptr, QStringLiteral("Rodarezuror"), erro.message());
        return;
    }
    if (m_ui->LVersao->text() == QStringLiteral("Versão ") + versao)
        return;
    MostraMensagem(QStringLiteral("Sistema será atualizado para versão ") + versao, MsgInformacao);
    const QString atualizador = QStringLiteral("renovex.exe");
    QString motivo;
    if (!services().launcher().openBesideExecutable(atualizador, motivo)) {
        // No update will run: the operator learns why, and the other open clients keep their work.
        MostraMensagem(
            QStringLiteral(
                "Não foi possível iniciar o atualizador %1 (%2). O sistema será encerrado; informe "
                "o suporte.")
                .arg(QDir::toNativeSeparators(
                         platform::programPath(QCoreApplication::applicationDirPath(), atualizador)),
                     motivo),
            MsgErro);
        services().endProgram();
        return;
    }
    KillTask(QStringLiteral("Rodarezuror.exe"), services().processes());
    ApagaProcessos(QStringLiteral("Rodarezuror.exe"), services().processes(),
                   [](const QString &texto) { services().reportFailure(texto); });
    // Normally unreachable: the calls above end this process too.
    services().endProgram();
}

bool TFAcesso::leOperador(DataSet *&tabela)
{
    tabela = new DataSet(this);
    defineTConsulta(tabela);
    qint32 codigo = 0;
    if (!InteiroDecimal(m_ui->Operador->text(), codigo))
        return false;
    ExecutaConsulta(sqlOperador(codigo), *tabela);
    return true;
}

void TFAcesso::OperadorExit()
{
    m_ui->bOK->setEnabled(false);
    if (Apara(m_ui->Operador->text()).isEmpty())
        return;
    DataSet *tabela = nullptr;
    leOperador(tabela);
    m_ui->CBempresa->clear();
    if (!tabela->isActive() || tabela->eof()) {
        MostraMensagem(QStringLiteral("Não há empresas definidas para este usuário."), MsgAlerta);
        m_ui->Operador->setFocus();
        m_ui->Operador->clear();
        return;
    }
    QString lista = tabela->asString(QStringLiteral("FORNECEDORES"));
    if (Apara(lista).isEmpty()) {
        MostraMensagem(QStringLiteral("Não há empresas definidas para este usuario"), MsgAlerta);
        m_ui->Operador->clear();
        m_ui->Operador->setFocus();
        return;
    }
    m_ui->bOK->setEnabled(true);
    DataSet nomes;
    while (!Apara(lista).isEmpty()) {
        QString codigo;
        const qsizetype virgula = lista.indexOf(QLatin1Char(','));
        if (virgula >= 0) {
            codigo = lista.left(virgula);
            lista = lista.mid(virgula + 1);
        } else {
            codigo = Apara(lista);
            lista.clear();
        }
        ExecutaConsulta(sqlNomeEmpresa(codigo), nomes);
        const QString nome =
            nomes.isActive() && !nomes.eof() ? nomes.asString(QStringLiteral("FANTASIA")) : QString();
        m_ui->CBempresa->addItem(codigo + QLatin1Char('-') + nome);
    }
    m_ui->CBempresa->setCurrentIndex(0);
}

void TFAcesso::SenhaKeyPress(QKeyEvent *evento)
{
    if (isEnter(evento))
        bOKClick();
}

void TFAcesso::bOKClick()
{
    ++ContadorTentativasLogin();
    bool aceito = false;
    try {
        aceito = VerificaSenha(m_ui->Senha->text());
    } catch (const ServerError &erro) {
        // The server date could not be read: this attempt ends here and counts.
        QMessageBox::critical(this, QStringLiteral("Rodarezuror"), erro.message());
        return;
    }
    if (services().programEnding())
        return;
    if (aceito) {
        Tag = 1;
        accept();
        return;
    }
    if (ContadorTentativasLogin() >= 3) {
        MostraMensagem(QStringLiteral("Senha incorreta."), MsgAlerta);
        services().endProgram();
    } else {
        MostraMensagem(QStringLiteral("Senha incorreta, tente novamente."), MsgAlerta);
    }
    m_ui->Senha->setFocus();
}

bool TFAcesso::VerificaSenha(const QString &S)
{
    const QString P = MaiusculasAscii(S);
    if (m_ui->Operador->text().isEmpty())
        m_ui->Operador->setText(QStringLiteral("000"));
    CarregaDataServidor();
    DataSet *tabela = nullptr;
    leOperador(tabela);
    if (!tabela->isActive() || tabela->eof()) {
        tabela->close();
        return false;
    }
    const QString codificada = CodificaSenha(PreencheDireita(P, 6, QLatin1Char(' ')), 6);
    if (tabela->isNull(QStringLiteral("SENHA")) || tabela->asString(QStringLiteral("SENHA")) != codificada) {
        tabela->close();
        return false;
    }

    LoginState &estado = loginState();
    estado.NomeUsuario = tabela->asString(QStringLiteral("NOME"));
    qint32 codigo = 0;
    InteiroDecimal(m_ui->Operador->text(), codigo);
    estado.CodUsuario = codigo;
    estado.AcessosUsuario = tabela->asString(QStringLiteral("ACESSOS_AUTO"));
    const QString escolhida = m_ui->CBempresa->currentText();
    const qsizetype traco = escolhida.indexOf(QLatin1Char('-'));
    estado.CodEmpresa = traco >= 0 ? escolhida.left(traco) : QString();

    if (!TemAcesso(1)) {
        MostraMensagem(QStringLiteral("Usuario não autorizado para este sistema"), MsgAlerta);
        services().endProgram();
        return false;
    }
    if (tabela->asString(QStringLiteral("STATUS")) == QStringLiteral("1")) {
        MostraMensagem(QStringLiteral("Usuario Bloqueado"), MsgAlerta);
        services().endProgram();
        return false;
    }
    if (services().today() != estado.DataServidor) {
        MostraMensagem(QStringLiteral("Data do seu computador esta diferente do servidor") + QChar(13) +
                           QStringLiteral("Data do Servidor: ") +
                           QLocale().toString(estado.DataServidor, QLocale::ShortFormat),
                       MsgInformacao);
        services().endProgram();
        return false;
    }
    ExecutaConsulta(sqlEmpresa(estado.CodEmpresa), *tabela);
    const bool temEmpresa = tabela->isActive() && !tabela->eof();
    estado.NomeEmpresa = temEmpresa ? tabela->asString(QStringLiteral("NOME")) : QString();
    if (!temEmpresa || tabela->asString(QStringLiteral("STATUS")) != QStringLiteral("1")) {
        MostraMensagem(QStringLiteral("Empresa Inativa. Acesso Negado"), MsgAlerta);
        services().endProgram();
        return false;
    }
    tabela->close();
    return true;
}

// NOLINTNEXTLINE(readability-convert-member-functions-to-static): a handler of the window
void TFAcesso::BcancelarClick()
{
    services().endProgram();
}

bool TFAcesso::eventFilter(QObject *objeto, QEvent *evento)
{
    if (evento->type() == QEvent::KeyPress && objeto == m_ui->Senha)
        SenhaKeyPress(static_cast<QKeyEvent *>(evento));
    return ModalWindow::eventFilter(objeto, evento);
}

void TFAcesso::closeEvent(QCloseEvent *evento)
{
    // Closes only after a successful login (or when the program is ending).
    if (Tag == 0 && !services().programEnding())
        evento->ignore();
    else
        evento->accept();
}

void TFAcesso::keyPressEvent(QKeyEvent *evento)
{
    // Escape must not close the window before a login.
    if (evento->key() == Qt::Key_Escape)
        return;
    ModalWindow::keyPressEvent(evento);
}
