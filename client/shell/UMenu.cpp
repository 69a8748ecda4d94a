#include "client/shell/UMenu.h"

#include "client/app/LoginState.h"
#include "client/app/Messages.h"
#include "client/app/Services.h"
#include "client/shell/EAltSenha.h"
#include "client/shell/Images.h"
#include "client/shell/Openers.h"
#include "client/shell/UAcesso.h"
#include "common/uFuncoes.h"
#include "ui_UMenu.h"
#include "wireformat/ServerError.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QToolButton>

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

} // namespace

TFMenu::TFMenu(QWidget *parent) : QMainWindow(parent), m_ui(std::make_unique<Ui::TFMenu>())
{
    m_ui->setupUi(this);
    setObjectName(QStringLiteral("FMenu"));
    setWindowIcon(Images::aplicacao());
    const std::pair<QToolButton *, Images::Glyph> glifos[] = {
        {m_ui->bProfissionais, Images::Glyph::Profissionais},
        {m_ui->bSubCP, Images::Glyph::Procedimentos},
        {m_ui->bAutorizacao, Images::Glyph::Autorizacao},
        {m_ui->bRelatorio, Images::Glyph::Relatorio},
        {m_ui->JvXPButton1, Images::Glyph::Senha},
        {m_ui->JvXPButton24, Images::Glyph::Login},
        {m_ui->JvXPButton14, Images::Glyph::Sair},
    };
    for (const auto &[botao, glifo] : glifos)
        botao->setIcon(Images::glifo(glifo));

    for (int largura : {70, 150, 100, 50}) {
        auto *painel = new QLabel(m_ui->SB);
        painel->setMinimumWidth(largura);
        painel->setFrameShape(QFrame::StyledPanel);
        m_ui->SB->addWidget(painel, largura == 150 ? 1 : 0);
        m_paineis.append(painel);
    }

    connect(m_ui->WindowCascade1, &QAction::triggered, m_ui->Image1, &QMdiArea::cascadeSubWindows);
    connect(m_ui->WindowTileHorizontal1, &QAction::triggered, this, &TFMenu::tileHorizontal);

    connect(m_ui->bProfissionais, &QToolButton::clicked, this, &TFMenu::bProfissionaisClick);
    connect(m_ui->bSubCP, &QToolButton::clicked, this, &TFMenu::bSubCPClick);
    connect(m_ui->bAutorizacao, &QToolButton::clicked, this, &TFMenu::bAutorizacaoClick);
    connect(m_ui->bRelatorio, &QToolButton::clicked, this, &TFMenu::bRelatorioClick);
    connect(m_ui->JvXPButton1, &QToolButton::clicked, this, &TFMenu::JvXPButton1Click);
    connect(m_ui->JvXPButton24, &QToolButton::clicked, this, &TFMenu::JvXPButton24Click);
    connect(m_ui->JvXPButton14, &QToolButton::clicked, this, &TFMenu::JvXPButton14Click);

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(1);
    connect(m_timer1, &QTimer::timeout, this, &TFMenu::Timer1Timer);
    m_timer1->start();
}

TFMenu::~TFMenu() = default;

QMdiArea *TFMenu::areaFilhas() const
{
    return m_ui->Image1;
}

QString TFMenu::textoPainel(int indice) const
{
    return m_paineis.at(indice)->text();
}

void TFMenu::defineTextoPainel(int indice, const QString &texto)
{
    m_paineis.at(indice)->setText(texto);
}

void TFMenu::Timer1Timer()
{
    m_timer1->stop();
    if (!AbreModalSistema(FAcesso, 0)) {
        // The failure was reported; the functions are never offered without a login.
        services().endProgram();
        return;
    }
    if (services().programEnding())
        return;
    MostraOperador();
    AplicaAcessos();
    loginState().PrefixoCartao = prefixoConfigurado;
    emit startupLoginDone();
}

void TFMenu::MostraOperador()
{
    defineTextoPainel(1, QString::number(loginState().CodUsuario) + QStringLiteral(" - ") +
                             loginState().NomeUsuario);
}

void TFMenu::AplicaAcessos()
{
    m_ui->bAutorizacao->setEnabled(TemAcesso(2));
    m_ui->bRelatorio->setEnabled(TemAcesso(3));
}

void TFMenu::OrganizaFilhas()
{
    if (m_ui->Image1->subWindowList().size() == 1)
        m_ui->WindowTileHorizontal1->trigger();
    else
        m_ui->WindowCascade1->trigger();
}

void TFMenu::trazParaFrente(QMdiSubWindow *filha)
{
    if (filha->isMinimized())
        filha->showNormal();
    m_ui->Image1->setActiveSubWindow(filha);
    filha->raise();
}

void TFMenu::adicionaFilha(QWidget *janela)
{
    janela->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow *filha = m_ui->Image1->addSubWindow(janela);
    filha->setAttribute(Qt::WA_DeleteOnClose);
    // Whatever way the window goes (its own close, a delete), its frame goes too, once the event that closed
    // it has finished.
    connect(janela, &QObject::destroyed, m_ui->Image1,
            [this] { QTimer::singleShot(0, this, &TFMenu::fechaMoldurasVazias); });
    filha->show();
    m_ui->Image1->setActiveSubWindow(filha);
}

void TFMenu::fechaMoldurasVazias()
{
    const QList<QMdiSubWindow *> filhas = m_ui->Image1->subWindowList();
    for (QMdiSubWindow *filha : filhas) {
        if (!filha->widget())
            filha->close();
    }
}

// Child windows one above the other, each the full width of the area.
void TFMenu::tileHorizontal()
{
    QList<QMdiSubWindow *> filhas;
    const QList<QMdiSubWindow *> todas = m_ui->Image1->subWindowList(QMdiArea::StackingOrder);
    for (QMdiSubWindow *filha : todas) {
        if (!filha->isMinimized() && filha->isVisible())
            filhas.append(filha);
    }
    if (filhas.isEmpty())
        return;
    const QRect area = m_ui->Image1->viewport()->rect();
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
        QMessageBox::critical(this, QStringLiteral("Rodarezuror"), errorMessage(erro));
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
        if (services().programEnding())
            return;
        // The next operator works with their own rights, as after the start-up login.
        MostraOperador();
        AplicaAcessos();
    });
}

void TFMenu::closeEvent(QCloseEvent *evento)
{
    m_ui->Image1->closeAllSubWindows();
    QMainWindow::closeEvent(evento);
}

void TFMenu::JvXPButton14Click()
{
    close();
}
