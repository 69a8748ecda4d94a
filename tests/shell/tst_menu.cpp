/*
 * Drives the main menu window through a fixture: each case builds a fresh window, shows it, and
 * checks how its buttons, status bar and MDI children respond. A single DialogServices object is
 * installed once for the whole run. Its open hook lets a case decide which child window a button's
 * request opens. Cleanup empties that hook and the login state, so no case sees another's rights,
 * operator or window factory. The last case installs the program's language on the application and
 * checks dates and Qt's own texts.
 */
#include "client/app/LoginState.h"
#include "client/app/Services.h"
#include "client/dialogs/Dialogs.h"
#include "client/shell/UMenu.h"
#include "common/Language.h"
#include "tests/support/Controls.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/ModalAnswer.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

// WindowA and WindowB are two distinct empty widget types, so opening one never finds the other as
// an existing child window.
class WindowA : public QWidget
{
    Q_OBJECT
};

class WindowB : public QWidget
{
    Q_OBJECT
};

class TestMenu : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void buttonsFollowRights_data();
    void buttonsFollowRights();
    void statusBar();
    void oneWindowPerType();
    void minimizedIsRestored();
    void tileOrCascade();
    void functionsNotYetThere_data();
    void functionsNotYetThere();
    void portugueseLanguage();
};

namespace {
// Messages in the real dialog windows; the buttons open the windows a case gives.
struct DialogServices : Services
{
    // Empty by default, so openWindow answers false; a case that expects a child window sets it,
    // and cleanup empties it again.
    std::function<bool(Window)> open;
    // Messages go to the real dialog windows, which is where functionsNotYetThere watches for
    // them.
    bool showMessage(const QString &text, int type) override { return showMessageInDialogs(text, type); }
    bool openWindow(Window window) override { return open && open(window); }
} dialogServices;
} // namespace

// Runs once for the whole run, so the services object stays installed and only its hook changes
// between cases.
void TestMenu::initTestCase()
{
    createDialogs();
    installServices(&dialogServices);
}

// Runs after every case, so each case starts without a logged-in user and without a window opener.
void TestMenu::cleanup()
{
    clearLoginState();
    dialogServices.open = {};
}

// The rows read the rights string by position, counting from 1. Position 2 governs bAutorizacao
// and position 3 governs bRelatorio. "XX" enables only the first, and "XNN" enables neither. Only
// an upper-case X grants a right, and a string too short to reach a position denies that right.
void TestMenu::buttonsFollowRights_data()
{
    QTest::addColumn<QString>("rights");
    QTest::addColumn<bool>("authorization");
    QTest::addColumn<bool>("report");
    QTest::newRow("all") << QString(99, QLatin1Char('X')) << true << true;
    QTest::newRow("without 2 and 3") << "XNN" << false << false;
    QTest::newRow("only 2") << "XX" << true << false;
    QTest::newRow("lower case x") << "xxx" << false << false;
    QTest::newRow("empty") << "" << false << false;
}

void TestMenu::buttonsFollowRights()
{
    QFETCH(QString, rights);
    QFETCH(bool, authorization);
    QFETCH(bool, report);
    MainWindowFixture mainWindow;
    mainWindow.window.show();
    TFMenu *menu = &mainWindow.window;
    // The rights are put in the login state first and then applied, so that AplicaAcessos reads
    // the row's string.
    loginState().AcessosUsuario = rights;
    menu->AplicaAcessos();
    QCOMPARE(mainWindow.button("bAutorizacao")->isEnabled(), authorization);
    QCOMPARE(mainWindow.button("bRelatorio")->isEnabled(), report);
    // These buttons stay enabled in every row, even with empty rights.
    for (QToolButton *b :
         {mainWindow.button("bProfissionais"), mainWindow.button("bSubCP"), mainWindow.button("JvXPButton1"),
          mainWindow.button("JvXPButton24"), mainWindow.button("JvXPButton14")})
        QVERIFY(b->isEnabled());
}

// The status bar holds exactly four direct QLabel panels. Panel 1 starts empty. After showOperator
// it reads the code, " - ", and then the name exactly as given, with its spaces untrimmed: code 7
// and a name with a leading space give two spaces after the dash.
void TestMenu::statusBar()
{
    MainWindowFixture mainWindow;
    mainWindow.window.show();
    TFMenu *menu = &mainWindow.window;
    QCOMPARE(
        control<QStatusBar>(menu, "SB")->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly).size(),
        4);
    QVERIFY(menu->panelText(1).isEmpty());
    loginState().CodUsuario = 7;
    loginState().NomeUsuario = QStringLiteral(" Ana Paula ");
    menu->showOperator();
    QCOMPARE(menu->panelText(1), QStringLiteral("7 -  Ana Paula "));
    // Only panel 1 changes; panels 0 and 2 stay empty.
    QVERIFY(menu->panelText(0).isEmpty());
    QVERIFY(menu->panelText(2).isEmpty());
}

// AbreJanelaMDI keeps at most one child per widget type. A second call for WindowA returns the
// same widget and adds no subwindow, while WindowB gets a frame of its own.
void TestMenu::oneWindowPerType()
{
    MainWindowFixture mainWindow;
    mainWindow.window.show();
    TFMenu *menu = &mainWindow.window;
    WindowA *a = menu->AbreJanelaMDI<WindowA>();
    QCOMPARE(menu->AbreJanelaMDI<WindowA>(), a);
    QCOMPARE(mainWindow.childArea()->subWindowList().size(), 1);
    WindowB *b = menu->AbreJanelaMDI<WindowB>();
    QVERIFY(b);
    QCOMPARE(mainWindow.childArea()->subWindowList().size(), 2);
    // A closed child frees itself; the next call creates a new one.
    a->parentWidget()->close();
    // The count drops only once the close has been processed, so it is polled rather than compared
    // at once.
    QTRY_COMPARE(mainWindow.childArea()->subWindowList().size(), 1);
    QVERIFY(menu->AbreJanelaMDI<WindowA>());
    QCOMPARE(mainWindow.childArea()->subWindowList().size(), 2);
}

// Reopening a minimized child returns the same widget, restores its frame and makes that frame the
// active one, even though WindowB was opened after it.
void TestMenu::minimizedIsRestored()
{
    MainWindowFixture mainWindow;
    mainWindow.window.show();
    TFMenu *menu = &mainWindow.window;
    WindowA *a = menu->AbreJanelaMDI<WindowA>();
    menu->AbreJanelaMDI<WindowB>();
    // The child's parent widget is the QMdiSubWindow frame the area wraps it in.
    auto *frame = qobject_cast<QMdiSubWindow *>(a->parentWidget());
    frame->showMinimized();
    QVERIFY(frame->isMinimized());
    QCOMPARE(menu->AbreJanelaMDI<WindowA>(), a);
    QVERIFY(!frame->isMinimized());
    QCOMPARE(mainWindow.childArea()->activeSubWindow(), frame);
}

// The buttons reach their windows through the services hook. This case checks the layout: a lone
// child fills the viewport, and two children are cascaded.
void TestMenu::tileOrCascade()
{
    MainWindowFixture mainWindow;
    mainWindow.window.show();
    TFMenu *menu = &mainWindow.window;
    // Professionals opens WindowA and Procedures opens WindowB. Any other window returns false, as
    // when there is no such window.
    dialogServices.open = [m = menu](Services::Window window) {
        if (window == Services::Window::Professionals)
            m->AbreJanelaMDI<WindowA>();
        else if (window == Services::Window::Procedures)
            m->AbreJanelaMDI<WindowB>();
        else
            return false;
        return true;
    };

    QTest::mouseClick(mainWindow.button("bProfissionais"), Qt::LeftButton);
    // The viewport rectangle is the area a lone child must cover exactly.
    const QRect area = mainWindow.childArea()->viewport()->rect();
    QMdiSubWindow *first = mainWindow.childArea()->subWindowList().at(0);
    QCOMPARE(first->geometry(), area); // the only child fills the area

    QTest::mouseClick(mainWindow.button("bSubCP"), Qt::LeftButton);
    // Creation order keeps index 0 the Profissionais child, whatever the activation order is.
    const QList<QMdiSubWindow *> two = mainWindow.childArea()->subWindowList(QMdiArea::CreationOrder);
    QCOMPARE(two.size(), 2);
    // Cascaded: each child is offset from the previous one, none fills the area.
    QVERIFY(two.at(0)->geometry() != two.at(1)->geometry());
    QVERIFY(two.at(0)->geometry().topLeft() != two.at(1)->geometry().topLeft());
    QVERIFY(two.at(1)->geometry() != area);

    // Pressing "Profissionais" again brings it forward and, with two children, cascades again.
    QTest::mouseClick(mainWindow.button("bProfissionais"), Qt::LeftButton);
    QCOMPARE(mainWindow.childArea()->subWindowList().size(), 2);
    // The existing child is brought forward rather than duplicated: the count stays at two and the
    // first child becomes active.
    QCOMPARE(mainWindow.childArea()->activeSubWindow(), two.at(0));
}

// Each row names a button whose window is not available in this case.
void TestMenu::functionsNotYetThere_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("Profissionais") << "bProfissionais";
    QTest::newRow("Procedimentos") << "bSubCP";
    QTest::newRow("Relatório") << "bRelatorio";
}

// The hook is empty here, so openWindow returns false for every window. The click must then show
// exactly that one message and leave the area with no children.
void TestMenu::functionsNotYetThere()
{
    QFETCH(QString, button);
    MainWindowFixture mainWindow;
    mainWindow.window.show();
    TFMenu *menu = &mainWindow.window;
    ModalWatcher messages;
    QTest::mouseClick(menu->findChild<QToolButton *>(button), Qt::LeftButton);
    QCOMPARE(messages.texts, QStringList{QStringLiteral("Esta função ainda não está disponível.")});
    QVERIFY(mainWindow.childArea()->subWindowList().isEmpty());
}

void TestMenu::portugueseLanguage()
{
    // QTEST_MAIN with widget support creates a QApplication, so the cast yields the running
    // application.
    installLanguage(*qobject_cast<QApplication *>(QCoreApplication::instance()));
    // pt-BR short dates whatever the machine's locale, and Qt's own texts in Portuguese.
    QCOMPARE(QLocale().toString(QDate(2024, 3, 5), QLocale::ShortFormat), QStringLiteral("05/03/2024"));
    // These are looked up in the context Qt's standard buttons use, so a pass shows that Qt's base
    // translations were loaded.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancelar"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Sim"));
}

// Creates the application and runs the private slots as test functions; the moc include supplies
// the meta-objects of this file's Q_OBJECT classes.
QTEST_MAIN(TestMenu)
#include "tst_menu.moc"
