#include "UMenu.h"

#include "Abertura.h"
#include "EAltSenha.h"
#include "EstadoLogin.h"
#include "Imagens.h"
#include "Mensagem.h"
#include "ServerError.h"
#include "Services.h"
#include "UAcesso.h"
#include "uFuncoes.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QResizeEvent>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

TFMenu *FMenu = nullptr;

namespace {
TFAcesso *FAcesso = nullptr;
TFAlteraSenha *FAlteraSenha = nullptr;

// Opens a function's window through the services; a function without one says so.
bool abre(Services::Window janela)
{
    if (services().openWindow(janela))
        return true;
    MostraMensagem(QStringLiteral("Esta função ainda não está disponível."), MsgInformacao);
    return false;
}

// The frame's background picture, scaled to the client area.
class AreaComFundo : public QMdiArea
{
public:
    using QMdiArea::QMdiArea;

protected:
    void resizeEvent(QResizeEvent *evento) override
    {
        setBackground(Imagens::fundo(evento->size()));
        QMdiArea::resizeEvent(evento);
    }
};
} // namespace

TFMenu::TFMenu(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FMenu"));
    setWindowTitle(QStringLiteral("Rodarezuror"));
    setWindowIcon(Imagens::aplicacao());

    auto *central = new QWidget(this);
    central->setStyleSheet(QStringLiteral("background: white;"));
    Panel2 = new QWidget(central);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(75);
    auto *botoes = new QHBoxLayout(Panel2);
    botoes->setContentsMargins(6, 2, 6, 2);

    auto cria = [this, botoes](const QString &nome, const QString &texto, Imagens::Glifo glifo) {
        QToolButton *b = BotaoComGlifo(Panel2, nome, texto, glifo, 32, 96);
        botoes->addWidget(b);
        return b;
    };
    bProfissionais = cria(QStringLiteral("bProfissionais"), QStringLiteral("Profissionais"),
                          Imagens::Glifo::Profissionais);
    bSubCP = cria(QStringLiteral("bSubCP"), QStringLiteral("Procedimentos"), Imagens::Glifo::Procedimentos);
    bAutorizacao =
        cria(QStringLiteral("bAutorizacao"), QStringLiteral("Autorização"), Imagens::Glifo::Autorizacao);
    bRelatorio = cria(QStringLiteral("bRelatorio"), QStringLiteral("Relatório Autorizações"),
                      Imagens::Glifo::Relatorio);
    botoes->addStretch(1);
    JvXPButton1 = cria(QStringLiteral("JvXPButton1"), QStringLiteral("Trocar Senha"), Imagens::Glifo::Senha);
    JvXPButton24 = cria(QStringLiteral("JvXPButton24"), QStringLiteral("Login"), Imagens::Glifo::Login);
    JvXPButton14 = cria(QStringLiteral("JvXPButton14"), QStringLiteral("Sair"), Imagens::Glifo::Sair);

    mdi = new AreaComFundo(central);
    mdi->setObjectName(QStringLiteral("Image1"));
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel2);
    layout->addWidget(mdi, 1);
    setCentralWidget(central);

    SB = new QStatusBar(this);
    SB->setObjectName(QStringLiteral("SB"));
    SB->setSizeGripEnabled(false);
    for (int largura : {70, 150, 100, 50}) {
        auto *painel = new QLabel(SB);
        painel->setMinimumWidth(largura);
        painel->setFrameShape(QFrame::StyledPanel);
        SB->addWidget(painel, largura == 150 ? 1 : 0);
        paineis.append(painel);
    }
    setStatusBar(SB);

    WindowCascade1 = new QAction(QStringLiteral("&Cascata"), this);
    WindowCascade1->setObjectName(QStringLiteral("WindowCascade1"));
    connect(WindowCascade1, &QAction::triggered, mdi, &QMdiArea::cascadeSubWindows);
    WindowTileHorizontal1 = new QAction(QStringLiteral("Horizontal"), this);
    WindowTileHorizontal1->setObjectName(QStringLiteral("WindowTileHorizontal1"));
    connect(WindowTileHorizontal1, &QAction::triggered, this, &TFMenu::tileHorizontal);

    connect(bProfissionais, &QToolButton::clicked, this, &TFMenu::bProfissionaisClick);
    connect(bSubCP, &QToolButton::clicked, this, &TFMenu::bSubCPClick);
    connect(bAutorizacao, &QToolButton::clicked, this, &TFMenu::bAutorizacaoClick);
    connect(bRelatorio, &QToolButton::clicked, this, &TFMenu::bRelatorioClick);
    connect(JvXPButton1, &QToolButton::clicked, this, &TFMenu::JvXPButton1Click);
    connect(JvXPButton24, &QToolButton::clicked, this, &TFMenu::JvXPButton24Click);
    connect(JvXPButton14, &QToolButton::clicked, this, &TFMenu::JvXPButton14Click);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1);
    connect(Timer1, &QTimer::timeout, this, &TFMenu::Timer1Timer);
    Timer1->start();
}

void TFMenu::Timer1Timer()
{
    Timer1->stop();
    if (!AbreModalSistema(FAcesso, 0)) {
        // The failure was reported; the functions are never offered without a login.
        EncerraPrograma();
        return;
    }
    if (ProgramaEncerrando())
        return;
    MostraOperador();
    AplicaAcessos();
    estadoLogin().PrefixoCartao = prefixoConfigurado;
}

void TFMenu::MostraOperador()
{
    paineis.at(1)->setText(QString::number(estadoLogin().CodUsuario) + QStringLiteral(" - ") +
                           estadoLogin().NomeUsuario);
}

void TFMenu::AplicaAcessos()
{
    bAutorizacao->setEnabled(TemAcesso(2));
    bRelatorio->setEnabled(TemAcesso(3));
}

void TFMenu::OrganizaFilhas()
{
    if (mdi->subWindowList().size() == 1)
        WindowTileHorizontal1->trigger();
    else
        WindowCascade1->trigger();
}

void TFMenu::trazParaFrente(QMdiSubWindow *filha)
{
    if (filha->isMinimized())
        filha->showNormal();
    mdi->setActiveSubWindow(filha);
    filha->raise();
}

void TFMenu::adicionaFilha(QWidget *janela)
{
    janela->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow *filha = mdi->addSubWindow(janela);
    filha->setAttribute(Qt::WA_DeleteOnClose);
    filha->show();
    mdi->setActiveSubWindow(filha);
}

// Child windows one above the other, each the full width of the area.
void TFMenu::tileHorizontal()
{
    QList<QMdiSubWindow *> filhas;
    const QList<QMdiSubWindow *> todas = mdi->subWindowList(QMdiArea::StackingOrder);
    for (QMdiSubWindow *filha : todas) {
        if (!filha->isMinimized() && filha->isVisible())
            filhas.append(filha);
    }
    if (filhas.isEmpty())
        return;
    const QRect area = mdi->viewport()->rect();
    const int altura = area.height() / int(filhas.size());
    for (int i = 0; i < filhas.size(); ++i) {
        if (filhas.at(i)->isMaximized())
            filhas.at(i)->showNormal();
        filhas.at(i)->setGeometry(0, i * altura, area.width(), altura);
    }
}

void TFMenu::protegido(const std::function<void()> &acao)
{
    try {
        acao();
    } catch (const std::exception &erro) {
        QMessageBox::critical(this, QStringLiteral("Rodarezuror"), TextoDoErro(erro));
    }
}

void TFMenu::bProfissionaisClick()
{
    protegido([this] {
        if (abre(Services::Window::Professionals))
            OrganizaFilhas();
    });
}

void TFMenu::bSubCPClick()
{
    protegido([this] {
        if (abre(Services::Window::Procedures))
            OrganizaFilhas();
    });
}

void TFMenu::bRelatorioClick()
{
    protegido([] { abre(Services::Window::AuthorizationsReport); });
}

void TFMenu::bAutorizacaoClick()
{
    protegido([] { abre(Services::Window::Authorization); });
}

void TFMenu::JvXPButton1Click()
{
    protegido([] { AbreModal(FAlteraSenha, 0, QString(), QString()); });
}

void TFMenu::JvXPButton24Click()
{
    protegido([this] {
        AbreModal(FAcesso, 0, QString(), QString());
        if (ProgramaEncerrando())
            return;
        // The next operator works with their own rights, as after the start-up login.
        MostraOperador();
        AplicaAcessos();
    });
}

void TFMenu::closeEvent(QCloseEvent *evento)
{
    mdi->closeAllSubWindows();
    QMainWindow::closeEvent(evento);
}

void TFMenu::JvXPButton14Click()
{
    close();
}
