/*
 * Sets up the main window and runs it. A one-millisecond timer starts the login once the event
 * loop is running; after a successful login the window shows the operator, enables buttons by
 * access rights and emits startupLoginDone. Each function button runs its opener inside guarded(),
 * so an exception becomes an error box instead of leaving the slot. Child windows and their frames
 * are deleted on close, and a queued closeEmptyFrames removes any frame left without its widget.
 * The status bar holds four panels in m_panels, indexed 0 to 3.
 */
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
// Dialog slots handed by reference to the modal openers; FAcesso is shared by the start-up login
// and the Login button.
TFAcesso *FAcesso = nullptr;
TFAlteraSenha *FAlteraSenha = nullptr;

// Opens a function's window through the services; a function without one says so.
bool openFunction(Services::Window function)
{
    // False means the services have no window for this function; the caller then skips arranging
    // the children.
    if (services().openWindow(function))
        return true;
    MostraMensagem(QStringLiteral("Esta função ainda não está disponível."), MsgInformacao);
    return false;
}

} // namespace

TFMenu::TFMenu(QWidget *parent) : QMainWindow(parent), m_ui(std::make_unique<Ui::TFMenu>())
{
    m_ui->setupUi(this);
    setObjectName(QStringLiteral("FMenu"));
    setWindowIcon(Images::application());
    const std::pair<QToolButton *, Images::Glyph> glyphs[] = {
        {m_ui->bProfissionais, Images::Glyph::Professionals},
        {m_ui->bSubCP, Images::Glyph::Procedures},
        {m_ui->bAutorizacao, Images::Glyph::Authorization},
        {m_ui->bRelatorio, Images::Glyph::Report},
        {m_ui->JvXPButton1, Images::Glyph::Password},
        {m_ui->JvXPButton24, Images::Glyph::Login},
        {m_ui->JvXPButton14, Images::Glyph::Exit},
    };
    for (const auto &[button, glyph] : glyphs)
        button->setIcon(Images::glyph(glyph));

    // Minimum widths 70, 150, 100 and 50. Only the 150 panel (index 1, where showOperator writes)
    // gets stretch 1 and takes the spare width.
    for (int panelWidth : {70, 150, 100, 50}) {
        auto *panel = new QLabel(m_ui->SB);
        panel->setMinimumWidth(panelWidth);
        panel->setFrameShape(QFrame::StyledPanel);
        m_ui->SB->addWidget(panel, panelWidth == 150 ? 1 : 0);
        m_panels.append(panel);
    }

    // Cascading uses the area's own method, while tiling goes through tileHorizontal, which stacks
    // full-width rows.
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
    // Started in the constructor with a tiny interval, so the timeout arrives only after
    // construction, once the event loop runs.
    m_timer1->setInterval(1);
    connect(m_timer1, &QTimer::timeout, this, &TFMenu::Timer1Timer);
    m_timer1->start();
}

TFMenu::~TFMenu() = default;

QMdiArea *TFMenu::childArea() const
{
    return m_ui->Image1;
}

QString TFMenu::panelText(int index) const
{
    return m_panels.at(index)->text();
}

void TFMenu::setPanelText(int index, const QString &text)
{
    m_panels.at(index)->setText(text);
}

void TFMenu::Timer1Timer()
{
    // Stopped before the dialog, because a modal dialog runs a nested event loop that would fire
    // this timer again and reopen the login.
    m_timer1->stop();
    if (!AbreModalSistema(FAcesso, 0)) {
        // The failure was reported; the functions are never offered without a login.
        services().endProgram();
        return;
    }
    // The login may succeed while the program is already ending; the window then offers nothing.
    if (services().programEnding())
        return;
    showOperator();
    AplicaAcessos();
    // Set only here; a later login through the Login button leaves the prefix as it is.
    loginState().PrefixoCartao = configuredCardPrefix;
    emit startupLoginDone();
}

void TFMenu::showOperator()
{
    // For example, code 12 gives "12 - " followed by the operator's name.
    setPanelText(1,
                 QString::number(loginState().CodUsuario) + QStringLiteral(" - ") + loginState().NomeUsuario);
}

void TFMenu::AplicaAcessos()
{
    // Rights 2 and 3 gate these two buttons; Professionals and Procedures keep the state the form
    // gave them.
    m_ui->bAutorizacao->setEnabled(TemAcesso(2));
    m_ui->bRelatorio->setEnabled(TemAcesso(3));
}

void TFMenu::arrangeChildren()
{
    // The count includes minimised children. Triggering the actions runs the same slots as the
    // window menu.
    if (m_ui->Image1->subWindowList().size() == 1)
        m_ui->WindowTileHorizontal1->trigger();
    else
        m_ui->WindowCascade1->trigger();
}

void TFMenu::bringForward(QMdiSubWindow *child)
{
    // A minimised child is restored first, or activating it would leave it minimised.
    if (child->isMinimized())
        child->showNormal();
    m_ui->Image1->setActiveSubWindow(child);
    child->raise();
}

void TFMenu::addChild(QWidget *childWindow)
{
    // Both the widget and its frame delete themselves on close, so closing either one frees it.
    childWindow->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow *child = m_ui->Image1->addSubWindow(childWindow);
    child->setAttribute(Qt::WA_DeleteOnClose);
    // Whatever way the window goes (its own close, a delete), its frame goes too, once the event that closed
    // it has finished.
    connect(childWindow, &QObject::destroyed, m_ui->Image1,
            [this] { QTimer::singleShot(0, this, &TFMenu::closeEmptyFrames); });
    child->show();
    m_ui->Image1->setActiveSubWindow(child);
}

void TFMenu::closeEmptyFrames()
{
    // The list is copied first, because closing a frame changes the area's list while it is being
    // walked.
    const QList<QMdiSubWindow *> children = m_ui->Image1->subWindowList();
    for (QMdiSubWindow *child : children) {
        if (!child->widget())
            child->close();
    }
}

// Child windows one above the other, each the full width of the area.
void TFMenu::tileHorizontal()
{
    QList<QMdiSubWindow *> children;
    // Only visible, non-minimised frames get a row. For example, a 600-pixel area with 3 frames
    // gives rowHeight 200 and tops at 0, 200 and 400. The integer division can leave up to n-1
    // pixels unused at the bottom.
    const QList<QMdiSubWindow *> all = m_ui->Image1->subWindowList(QMdiArea::StackingOrder);
    for (QMdiSubWindow *child : all) {
        if (!child->isMinimized() && child->isVisible())
            children.append(child);
    }
    if (children.isEmpty())
        return;
    const QRect area = m_ui->Image1->viewport()->rect();
    const int rowHeight = area.height() / int(children.size());
    for (int i = 0; i < children.size(); ++i) {
        // A maximised frame is restored first, so that the geometry set next takes effect.
        if (children.at(i)->isMaximized())
            children.at(i)->showNormal();
        children.at(i)->setGeometry(0, i * rowHeight, area.width(), rowHeight);
    }
}

void TFMenu::guarded(const std::function<void()> &action)
{
    // Only std::exception is caught; errorMessage turns it into the box's text. Any other thrown
    // type passes through.
    try {
        action();
    } catch (const std::exception &error) {
        QMessageBox::critical(this, QStringLiteral("Rodarezuror"), errorMessage(error));
    }
}

void TFMenu::bProfissionaisClick()
{
    guarded([this] {
        // Only the two list windows rearrange the children after opening; the report and
        // authorization openers do not.
        if (openFunction(Services::Window::Professionals))
            arrangeChildren();
    });
}

void TFMenu::bSubCPClick()
{
    guarded([this] {
        if (openFunction(Services::Window::Procedures))
            arrangeChildren();
    });
}

void TFMenu::bRelatorioClick()
{
    guarded([] { openFunction(Services::Window::AuthorizationsReport); });
}

void TFMenu::bAutorizacaoClick()
{
    guarded([] { openFunction(Services::Window::Authorization); });
}

void TFMenu::JvXPButton1Click()
{
    // Opens the password change dialog; the two empty strings are the opener's extra arguments.
    guarded([] { AbreModal(FAlteraSenha, 0, QString(), QString()); });
}

void TFMenu::JvXPButton24Click()
{
    guarded([this] {
        // The dialog's result is not checked. The panel and buttons are refreshed from whatever
        // the login state holds afterwards.
        AbreModal(FAcesso, 0, QString(), QString());
        if (services().programEnding())
            return;
        // The next operator works with their own rights, as after the start-up login.
        showOperator();
        AplicaAcessos();
    });
}

void TFMenu::closeEvent(QCloseEvent *event)
{
    // Children are closed before the base class handles the close.
    m_ui->Image1->closeAllSubWindows();
    QMainWindow::closeEvent(event);
}

void TFMenu::JvXPButton14Click()
{
    // Exit goes through close(), so closeEvent closes the children as well.
    close();
}
