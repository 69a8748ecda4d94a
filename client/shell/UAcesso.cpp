#include "UAcesso.h"

#include "Consultas.h"
#include "EstadoLogin.h"
#include "Imagens.h"
#include "MemTable.h"
#include "Mensagem.h"
#include "Relogio.h"
#include "ServerError.h"
#include "Services.h"
#include "UCM.h"
#include "VersaoPrograma.h"
#include "platform/Launcher.h"
#include "uFuncoes.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QToolButton>
#include <QVBoxLayout>

int &ContadorTentativasLogin()
{
    static int contador = 0;
    return contador;
}

namespace {
bool ehEnter(const QKeyEvent *evento)
{
    return evento->key() == Qt::Key_Return || evento->key() == Qt::Key_Enter;
}
} // namespace

TFAcesso::TFAcesso(QWidget *parent) : JanelaModal(parent)
{
    setObjectName(QStringLiteral("FAcesso"));
    setWindowTitle(QStringLiteral("Acesso ao Software"));
    setWindowIcon(Imagens::aplicacao());
    setFixedSize(426, 426);

    Ilogo = new QLabel(this);
    Ilogo->setObjectName(QStringLiteral("Ilogo"));
    Ilogo->setPixmap(Imagens::logo(QSize(426, 150)));
    Ilogo->setScaledContents(true);
    Ilogo->setFixedHeight(150);

    LVersao = new QLabel(QStringLiteral("Versão ") + VersaoPrograma(), this);
    LVersao->setObjectName(QStringLiteral("LVersao"));
    LVersao->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LVersao->setContentsMargins(0, 0, 12, 0);

    Operador = new QLineEdit(this);
    Operador->setObjectName(QStringLiteral("Operador"));
    Senha = new QLineEdit(this);
    Senha->setObjectName(QStringLiteral("Senha"));
    Senha->setEchoMode(QLineEdit::Password);
    Senha->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    CBempresa = new QComboBox(this);
    CBempresa->setObjectName(QStringLiteral("CBempresa"));
    CBempresa->setEditable(false);

    bOK = BotaoComGlifo(this, QStringLiteral("bOK"), QStringLiteral("Entrar"), Imagens::Glifo::Entrar);
    Bcancelar =
        BotaoComGlifo(this, QStringLiteral("Bcancelar"), QStringLiteral("Sair"), Imagens::Glifo::Sair);

    auto *campos = new QFormLayout;
    campos->setContentsMargins(40, 8, 40, 8);
    campos->addRow(QStringLiteral("Código"), Operador);
    campos->addRow(QStringLiteral("Senha"), Senha);
    campos->addRow(QStringLiteral("Empresa"), CBempresa);

    auto *faixa = new QHBoxLayout;
    faixa->addStretch(1);
    faixa->addWidget(bOK);
    faixa->addWidget(Bcancelar);
    faixa->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 12);
    layout->addWidget(Ilogo);
    layout->addWidget(LVersao);
    layout->addLayout(campos);
    layout->addStretch(1);
    layout->addLayout(faixa);

    setTabOrder(Operador, Senha);
    setTabOrder(Senha, CBempresa);
    setTabOrder(CBempresa, bOK);
    setTabOrder(bOK, Bcancelar);

    Operador->installEventFilter(this);
    Senha->installEventFilter(this);
    CBempresa->installEventFilter(this);
    connect(bOK, &QToolButton::clicked, this, &TFAcesso::bOKClick);
    connect(Bcancelar, &QToolButton::clicked, this, &TFAcesso::BcancelarClick);

    Operador->setFocus();
    FormCreate();
}

TFAcesso::~TFAcesso() = default;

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
    if (LVersao->text() == QStringLiteral("Versão ") + versao)
        return;
    MostraMensagem(QStringLiteral("Sistema será atualizado para versão ") + versao, MsgInformacao);
    services().launcher().openBesideExecutable(QStringLiteral("renovex.exe"));
    KillTask(QStringLiteral("Rodarezuror.exe"), services().processes());
    ApagaProcessos(QStringLiteral("Rodarezuror.exe"), services().processes(),
                   [](const QString &texto) { services().reportFailure(texto); });
    // Normally unreachable: the calls above end this process too.
    EncerraPrograma();
}

bool TFAcesso::leOperador(MemTable *&tabela)
{
    tabela = new MemTable(this);
    defineTConsulta(tabela);
    qint32 codigo = 0;
    if (!InteiroDecimal(Operador->text(), codigo))
        return false;
    ExecutaConsulta(sqlOperador(codigo), *tabela);
    return true;
}

void TFAcesso::OperadorExit()
{
    bOK->setEnabled(false);
    if (Apara(Operador->text()).isEmpty())
        return;
    MemTable *tabela = nullptr;
    leOperador(tabela);
    CBempresa->clear();
    if (!tabela->isActive() || tabela->eof()) {
        MostraMensagem(QStringLiteral("Não há empresas definidas para este usuário."), MsgAlerta);
        Operador->setFocus();
        Operador->clear();
        return;
    }
    QString lista = tabela->asString(QStringLiteral("FORNECEDORES"));
    if (Apara(lista).isEmpty()) {
        MostraMensagem(QStringLiteral("Não há empresas definidas para este usuario"), MsgAlerta);
        Operador->clear();
        Operador->setFocus();
        return;
    }
    bOK->setEnabled(true);
    MemTable nomes;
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
        CBempresa->addItem(codigo + QLatin1Char('-') + nome);
    }
    CBempresa->setCurrentIndex(0);
}

bool TFAcesso::OperadorKeyPress(QKeyEvent *evento)
{
    if (!ehEnter(evento))
        return false;
    focusNextChild();
    return true;
}

void TFAcesso::SenhaKeyPress(QKeyEvent *evento)
{
    if (ehEnter(evento))
        bOKClick();
}

void TFAcesso::bOKClick()
{
    ++ContadorTentativasLogin();
    bool aceito = false;
    try {
        aceito = VerificaSenha(Senha->text());
    } catch (const ServerError &erro) {
        // The server date could not be read: this attempt ends here and counts.
        QMessageBox::critical(this, QStringLiteral("Rodarezuror"), erro.message());
        return;
    }
    if (ProgramaEncerrando())
        return;
    if (aceito) {
        Tag = 1;
        accept();
        return;
    }
    if (ContadorTentativasLogin() >= 3) {
        MostraMensagem(QStringLiteral("Senha incorreta."), MsgAlerta);
        EncerraPrograma();
    } else {
        MostraMensagem(QStringLiteral("Senha incorreta, tente novamente."), MsgAlerta);
    }
    Senha->setFocus();
}

bool TFAcesso::VerificaSenha(const QString &S)
{
    const QString P = MaiusculasAscii(S);
    if (Operador->text().isEmpty())
        Operador->setText(QStringLiteral("000"));
    CarregaDataServidor();
    MemTable *tabela = nullptr;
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

    EstadoLogin &estado = estadoLogin();
    estado.NomeUsuario = tabela->asString(QStringLiteral("NOME"));
    qint32 codigo = 0;
    InteiroDecimal(Operador->text(), codigo);
    estado.CodUsuario = codigo;
    estado.AcessosUsuario = tabela->asString(QStringLiteral("ACESSOS_AUTO"));
    const QString escolhida = CBempresa->currentText();
    const qsizetype traco = escolhida.indexOf(QLatin1Char('-'));
    estado.CodEmpresa = traco >= 0 ? escolhida.left(traco) : QString();

    if (!TemAcesso(1)) {
        MostraMensagem(QStringLiteral("Usuario não autorizado para este sistema"), MsgAlerta);
        EncerraPrograma();
        return false;
    }
    if (tabela->asString(QStringLiteral("STATUS")) == QStringLiteral("1")) {
        MostraMensagem(QStringLiteral("Usuario Bloqueado"), MsgAlerta);
        EncerraPrograma();
        return false;
    }
    if (HojeNoComputador() != estado.DataServidor) {
        MostraMensagem(QStringLiteral("Data do seu computador esta diferente do servidor") + QChar(13) +
                           QStringLiteral("Data do Servidor: ") +
                           QLocale().toString(estado.DataServidor, QLocale::ShortFormat),
                       MsgInformacao);
        EncerraPrograma();
        return false;
    }
    ExecutaConsulta(sqlEmpresa(estado.CodEmpresa), *tabela);
    const bool temEmpresa = tabela->isActive() && !tabela->eof();
    estado.NomeEmpresa = temEmpresa ? tabela->asString(QStringLiteral("NOME")) : QString();
    if (!temEmpresa || tabela->asString(QStringLiteral("STATUS")) != QStringLiteral("1")) {
        MostraMensagem(QStringLiteral("Empresa Inativa. Acesso Negado"), MsgAlerta);
        EncerraPrograma();
        return false;
    }
    tabela->close();
    return true;
}

void TFAcesso::BcancelarClick()
{
    EncerraPrograma();
}

bool TFAcesso::eventFilter(QObject *objeto, QEvent *evento)
{
    if (evento->type() == QEvent::KeyPress) {
        auto *tecla = static_cast<QKeyEvent *>(evento);
        if (objeto == Operador || objeto == CBempresa)
            return OperadorKeyPress(tecla);
        if (objeto == Senha)
            SenhaKeyPress(tecla);
    } else if (evento->type() == QEvent::FocusOut && objeto == Operador) {
        // Leaving the field for another control of this window, not losing it to another window.
        const auto razao = static_cast<QFocusEvent *>(evento)->reason();
        if (razao != Qt::ActiveWindowFocusReason && razao != Qt::PopupFocusReason)
            OperadorExit();
    }
    return JanelaModal::eventFilter(objeto, evento);
}

void TFAcesso::closeEvent(QCloseEvent *evento)
{
    // Closes only after a successful login (or when the program is ending).
    if (Tag == 0 && !ProgramaEncerrando())
        evento->ignore();
    else
        evento->accept();
}

void TFAcesso::keyPressEvent(QKeyEvent *evento)
{
    // Escape must not close the window before a login.
    if (evento->key() == Qt::Key_Escape)
        return;
    JanelaModal::keyPressEvent(evento);
}
