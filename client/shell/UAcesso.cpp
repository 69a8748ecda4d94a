/*
 * Login window shown at start. On creation it asks the server for its version and starts the
 * updater when that differs from the built-in one. Leaving the operator code field reads the
 * operator's row and fills the company list from its comma-separated FORNECEDORES field. The OK
 * button, or Enter in the password, runs VerificaSenha, which checks the encoded password, then
 * the access right, blocked status, computer date and company status, and ends the program if any
 * of the last four fails. A correct login sets Tag to 1, which lets the window close.
 */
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

// Every attempt, failed or successful, is counted for the whole run, because the counter is a
// function-local static; it is raised before each check.
int &loginAttempts()
{
    static int count = 0;
    return count;
}

TFAcesso::TFAcesso(QWidget *parent) : ModalWindow(parent), m_ui(std::make_unique<Ui::TFAcesso>())
{
    m_ui->setupUi(this);
    setObjectName(QStringLiteral("FAcesso"));
    setWindowIcon(Images::application());
    m_ui->Ilogo->setPixmap(Images::logo(QSize(426, 150)));
    m_ui->LVersao->setText(QStringLiteral("Versão ") + programVersion());
    m_ui->LVersao->setContentsMargins(0, 0, 12, 0);
    m_ui->bOK->setIcon(Images::glyph(Images::Glyph::Enter));
    m_ui->Bcancelar->setIcon(Images::glyph(Images::Glyph::Exit));

    // Enter on the code and the company moves on; leaving the code lists the companies. Enter in the
    // password presses "Entrar" (the window's own filter).
    m_navigation = new EnterNavigation(this);
    m_navigation->onExit(m_ui->Operador, [this] { OperadorExit(); });
    m_navigation->watch(m_ui->CBempresa);
    // The password field's key presses go through this window's eventFilter, which sends Enter to
    // bOKClick.
    m_ui->Senha->installEventFilter(this);
    connect(m_ui->bOK, &QToolButton::clicked, this, &TFAcesso::bOKClick);
    connect(m_ui->Bcancelar, &QToolButton::clicked, this, &TFAcesso::BcancelarClick);

    m_ui->Operador->setFocus();
    FormCreate();
}

TFAcesso::~TFAcesso()
{
    // The controls outlive this body; the code field losing the focus as they go must not list companies.
    delete m_navigation;
}

QString TFAcesso::sqlOperator(qint32 code)
{
    // The code is inserted as a number, so only a parsed integer reaches the query; the company
    // queries below quote their code with Aspas instead.
    return QStringLiteral("select * from USUARIOS where CODIGO = ") + QString::number(code);
}

QString TFAcesso::sqlCompanyName(const QString &code)
{
    return QStringLiteral("select FANTASIA from LOJAS where CODIGO = ") + Aspas(code);
}

QString TFAcesso::sqlCompany(const QString &code)
{
    return QStringLiteral("select NOME, FANTASIA, STATUS, CIDADE from LOJAS where CODIGO = ") + Aspas(code);
}

void TFAcesso::FormCreate()
{
    QString version;
    try {
        // A ServerError while asking for the version is shown and the login goes on; other
        // exceptions are not caught here.
        version = SMClientDoModulo()->Versao();
    } catch (const ServerError &error) {
        // No handler of its own: the standard error box, then the window opens without a version check.
        QMessageBox::critical(nullptr, QStringLiteral("Rodarezuror"), error.message());
        return;
    }
    if (m_ui->LVersao->text() == QStringLiteral("Versão ") + version)
        return;
    MostraMensagem(QStringLiteral("Sistema será atualizado para versão ") + version, MsgInformacao);
    const QString updater = QStringLiteral("renovex.exe");
    QString reason;
    if (!services().launcher().openBesideExecutable(updater, reason)) {
        // No update will run: the operator learns why, and the other open clients keep their work.
        MostraMensagem(
            QStringLiteral(
                "Não foi possível iniciar o atualizador %1 (%2). O sistema será encerrado; informe "
                "o suporte.")
                .arg(QDir::toNativeSeparators(
                         platform::programPath(QCoreApplication::applicationDirPath(), updater)),
                     reason),
            MsgErro);
        services().endProgram();
        return;
    }
    KillTask(QStringLiteral("Rodarezuror.exe"), services().processes());
    ApagaProcessos(QStringLiteral("Rodarezuror.exe"), services().processes(),
                   [](const QString &text) { services().reportFailure(text); });
    // Normally unreachable: the calls above end this process too.
    services().endProgram();
}

bool TFAcesso::readOperator(DataSet *&table)
{
    // Each call makes a new DataSet owned by this window; it is freed with the window, not when
    // the query ends.
    table = new DataSet(this);
    installTConsulta(table);
    qint32 code = 0;
    // A code that is not a decimal integer leaves the table created but not queried, and the
    // function returns false.
    if (!InteiroDecimal(m_ui->Operador->text(), code))
        return false;
    ExecutaConsulta(sqlOperator(code), *table);
    return true;
}

void TFAcesso::OperadorExit()
{
    m_ui->bOK->setEnabled(false);
    // The OK button stays disabled until the code names an operator with companies; a blank code
    // stops here.
    if (Apara(m_ui->Operador->text()).isEmpty())
        return;
    DataSet *table = nullptr;
    readOperator(table);
    m_ui->CBempresa->clear();
    // When no row matches the code, the field is cleared and keeps the focus for another try.
    if (!table->isActive() || table->eof()) {
        MostraMensagem(QStringLiteral("Não há empresas definidas para este usuário."), MsgAlerta);
        m_ui->Operador->setFocus();
        m_ui->Operador->clear();
        return;
    }
    QString companies = table->asString(QStringLiteral("FORNECEDORES"));
    if (Apara(companies).isEmpty()) {
        MostraMensagem(QStringLiteral("Não há empresas definidas para este usuario"), MsgAlerta);
        m_ui->Operador->clear();
        m_ui->Operador->setFocus();
        return;
    }
    m_ui->bOK->setEnabled(true);
    DataSet names;
    // Splits FORNECEDORES on commas with one LOJAS lookup per code, so "01,02" gives the items
    // "01-name" and "02-name". A code not found still gets an item with nothing after the dash.
    while (!Apara(companies).isEmpty()) {
        QString code;
        const qsizetype comma = companies.indexOf(QLatin1Char(','));
        if (comma >= 0) {
            code = companies.left(comma);
            companies = companies.mid(comma + 1);
        } else {
            code = Apara(companies);
            companies.clear();
        }
        ExecutaConsulta(sqlCompanyName(code), names);
        const QString name =
            names.isActive() && !names.eof() ? names.asString(QStringLiteral("FANTASIA")) : QString();
        m_ui->CBempresa->addItem(code + QLatin1Char('-') + name);
    }
    m_ui->CBempresa->setCurrentIndex(0);
}

void TFAcesso::SenhaKeyPress(QKeyEvent *event)
{
    if (isEnter(event))
        bOKClick();
}

void TFAcesso::bOKClick()
{
    ++loginAttempts();
    bool passwordRight = false;
    try {
        passwordRight = VerificaSenha(m_ui->Senha->text());
    } catch (const ServerError &error) {
        // The server date could not be read: this attempt ends here and counts.
        QMessageBox::critical(this, QStringLiteral("Rodarezuror"), error.message());
        return;
    }
    // A check that ended the program, such as a blocked user, stops here without further messages.
    if (services().programEnding())
        return;
    if (passwordRight) {
        // Tag 1 marks a successful login; closeEvent lets the window close only then.
        Tag = 1;
        accept();
        return;
    }
    // The third counted attempt in the run ends the program; earlier ones let the operator try
    // again.
    if (loginAttempts() >= 3) {
        MostraMensagem(QStringLiteral("Senha incorreta."), MsgAlerta);
        services().endProgram();
    } else {
        MostraMensagem(QStringLiteral("Senha incorreta, tente novamente."), MsgAlerta);
    }
    m_ui->Senha->setFocus();
}

bool TFAcesso::VerificaSenha(const QString &S)
{
    const QString capitals = MaiusculasAscii(S);
    if (m_ui->Operador->text().isEmpty())
        m_ui->Operador->setText(QStringLiteral("000"));
    // The server date is loaded first so that the date comparison below has it; a failure here
    // throws the ServerError caught in bOKClick.
    CarregaDataServidor();
    DataSet *table = nullptr;
    readOperator(table);
    if (!table->isActive() || table->eof()) {
        table->close();
        return false;
    }
    // Same encoding as TFAlteraSenha::encode: capitals, padded with spaces to six characters, then
    // CodificaSenha.
    const QString encoded = CodificaSenha(PreencheDireita(capitals, 6, QLatin1Char(' ')), 6);
    if (table->isNull(QStringLiteral("SENHA")) || table->asString(QStringLiteral("SENHA")) != encoded) {
        table->close();
        return false;
    }

    LoginState &state = loginState();
    state.NomeUsuario = table->asString(QStringLiteral("NOME"));
    qint32 code = 0;
    InteiroDecimal(m_ui->Operador->text(), code);
    state.CodUsuario = code;
    state.AcessosUsuario = table->asString(QStringLiteral("ACESSOS_AUTO"));
    const QString chosen = m_ui->CBempresa->currentText();
    // The company code is the text before the first dash of the chosen item, so "01-name" gives
    // "01". An item with no dash gives an empty code.
    const qsizetype dash = chosen.indexOf(QLatin1Char('-'));
    state.CodEmpresa = dash >= 0 ? chosen.left(dash) : QString();

    if (!TemAcesso(1)) {
        MostraMensagem(QStringLiteral("Usuario não autorizado para este sistema"), MsgAlerta);
        services().endProgram();
        return false;
    }
    // STATUS "1" on the operator means blocked, while on the company below it means active.
    if (table->asString(QStringLiteral("STATUS")) == QStringLiteral("1")) {
        MostraMensagem(QStringLiteral("Usuario Bloqueado"), MsgAlerta);
        services().endProgram();
        return false;
    }
    // Any difference between the computer's date and the server's ends the program. The message
    // shows the server date in the default locale's short format.
    if (services().today() != state.DataServidor) {
        MostraMensagem(QStringLiteral("Data do seu computador esta diferente do servidor") + QChar(13) +
                           QStringLiteral("Data do Servidor: ") +
                           QLocale().toString(state.DataServidor, QLocale::ShortFormat),
                       MsgInformacao);
        services().endProgram();
        return false;
    }
    // The same table is reused for the company query; NomeEmpresa is stored even when the company
    // then turns out to be inactive.
    ExecutaConsulta(sqlCompany(state.CodEmpresa), *table);
    const bool hasCompany = table->isActive() && !table->eof();
    state.NomeEmpresa = hasCompany ? table->asString(QStringLiteral("NOME")) : QString();
    if (!hasCompany || table->asString(QStringLiteral("STATUS")) != QStringLiteral("1")) {
        MostraMensagem(QStringLiteral("Empresa Inativa. Acesso Negado"), MsgAlerta);
        services().endProgram();
        return false;
    }
    table->close();
    return true;
}

// NOLINTNEXTLINE(readability-convert-member-functions-to-static): a handler of the window
void TFAcesso::BcancelarClick()
{
    services().endProgram();
}

bool TFAcesso::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched == m_ui->Senha)
        SenhaKeyPress(static_cast<QKeyEvent *>(event));
    return ModalWindow::eventFilter(watched, event);
}

void TFAcesso::closeEvent(QCloseEvent *event)
{
    // Closes only after a successful login (or when the program is ending).
    if (Tag == 0 && !services().programEnding())
        event->ignore();
    else
        event->accept();
}

void TFAcesso::keyPressEvent(QKeyEvent *event)
{
    // Escape must not close the window before a login.
    if (event->key() == Qt::Key_Escape)
        return;
    ModalWindow::keyPressEvent(event);
}
