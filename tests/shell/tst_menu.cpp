#include "client/app/LoginState.h"
#include "client/app/Services.h"
#include "client/dialogs/Dialogs.h"
#include "client/shell/UMenu.h"
#include "common/Language.h"
#include "tests/support/Controls.h"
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

class WindowA : public QWidget
{
    Q_OBJECT
};

class WindowB : public QWidget
{
    Q_OBJECT
};

class TstMenu : public QObject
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
QMdiArea *areaFilhas(const TFMenu &menu)
{
    return control<QMdiArea>(&menu, "Image1");
}

QToolButton *botao(const TFMenu &menu, const char *nome)
{
    return control<QToolButton>(&menu, nome);
}

// Messages in the real dialog windows; the buttons open the windows a case gives.
struct Servicos : Services
{
    std::function<bool(Window)> abre;
    bool showMessage(const QString &texto, int tipo) override { return showMessageInDialogs(texto, tipo); }
    bool openWindow(Window janela) override { return abre && abre(janela); }
} servicos;

std::unique_ptr<TFMenu> novoMenu()
{
    auto menu = std::make_unique<TFMenu>();
    control<QTimer>(menu.get(), "Timer1")->stop();
    menu->resize(1000, 700);
    menu->show();
    return menu;
}
} // namespace

void TstMenu::initTestCase()
{
    createDialogs();
    installServices(&servicos);
}

void TstMenu::cleanup()
{
    clearLoginState();
    servicos.abre = {};
}

void TstMenu::buttonsFollowRights_data()
{
    QTest::addColumn<QString>("acessos");
    QTest::addColumn<bool>("autorizacao");
    QTest::addColumn<bool>("relatorio");
    QTest::newRow("all") << QString(99, QLatin1Char('X')) << true << true;
    QTest::newRow("without 2 and 3") << "XNN" << false << false;
    QTest::newRow("only 2") << "XX" << true << false;
    QTest::newRow("lower case x") << "xxx" << false << false;
    QTest::newRow("empty") << "" << false << false;
}

void TstMenu::buttonsFollowRights()
{
    QFETCH(QString, acessos);
    QFETCH(bool, autorizacao);
    QFETCH(bool, relatorio);
    auto menu = novoMenu();
    loginState().AcessosUsuario = acessos;
    menu->AplicaAcessos();
    QCOMPARE(botao(*menu, "bAutorizacao")->isEnabled(), autorizacao);
    QCOMPARE(botao(*menu, "bRelatorio")->isEnabled(), relatorio);
    for (QToolButton *b :
         {botao(*menu, "bProfissionais"), botao(*menu, "bSubCP"), botao(*menu, "JvXPButton1"),
          botao(*menu, "JvXPButton24"), botao(*menu, "JvXPButton14")})
        QVERIFY(b->isEnabled());
}

void TstMenu::statusBar()
{
    auto menu = novoMenu();
    QCOMPARE(control<QStatusBar>(menu.get(), "SB")
                 ->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly)
                 .size(),
             4);
    QVERIFY(menu->panelText(1).isEmpty());
    loginState().CodUsuario = 7;
    loginState().NomeUsuario = QStringLiteral(" Ana Paula ");
    menu->showOperator();
    QCOMPARE(menu->panelText(1), QStringLiteral("7 -  Ana Paula "));
    QVERIFY(menu->panelText(0).isEmpty());
    QVERIFY(menu->panelText(2).isEmpty());
}

void TstMenu::oneWindowPerType()
{
    auto menu = novoMenu();
    WindowA *a = menu->AbreJanelaMDI<WindowA>();
    QCOMPARE(menu->AbreJanelaMDI<WindowA>(), a);
    QCOMPARE(areaFilhas(*menu)->subWindowList().size(), 1);
    WindowB *b = menu->AbreJanelaMDI<WindowB>();
    QVERIFY(b);
    QCOMPARE(areaFilhas(*menu)->subWindowList().size(), 2);
    // A closed child frees itself; the next call creates a new one.
    a->parentWidget()->close();
    QTRY_COMPARE(areaFilhas(*menu)->subWindowList().size(), 1);
    QVERIFY(menu->AbreJanelaMDI<WindowA>());
    QCOMPARE(areaFilhas(*menu)->subWindowList().size(), 2);
}

void TstMenu::minimizedIsRestored()
{
    auto menu = novoMenu();
    WindowA *a = menu->AbreJanelaMDI<WindowA>();
    menu->AbreJanelaMDI<WindowB>();
    auto *moldura = qobject_cast<QMdiSubWindow *>(a->parentWidget());
    moldura->showMinimized();
    QVERIFY(moldura->isMinimized());
    QCOMPARE(menu->AbreJanelaMDI<WindowA>(), a);
    QVERIFY(!moldura->isMinimized());
    QCOMPARE(areaFilhas(*menu)->activeSubWindow(), moldura);
}

void TstMenu::tileOrCascade()
{
    auto menu = novoMenu();
    servicos.abre = [m = menu.get()](Services::Window janela) {
        if (janela == Services::Window::Professionals)
            m->AbreJanelaMDI<WindowA>();
        else if (janela == Services::Window::Procedures)
            m->AbreJanelaMDI<WindowB>();
        else
            return false;
        return true;
    };

    QTest::mouseClick(botao(*menu, "bProfissionais"), Qt::LeftButton);
    const QRect area = areaFilhas(*menu)->viewport()->rect();
    QMdiSubWindow *primeira = areaFilhas(*menu)->subWindowList().at(0);
    QCOMPARE(primeira->geometry(), area); // the only child fills the area

    QTest::mouseClick(botao(*menu, "bSubCP"), Qt::LeftButton);
    const QList<QMdiSubWindow *> duas = areaFilhas(*menu)->subWindowList(QMdiArea::CreationOrder);
    QCOMPARE(duas.size(), 2);
    // Cascaded: each child is offset from the previous one, none fills the area.
    QVERIFY(duas.at(0)->geometry() != duas.at(1)->geometry());
    QVERIFY(duas.at(0)->geometry().topLeft() != duas.at(1)->geometry().topLeft());
    QVERIFY(duas.at(1)->geometry() != area);

    // Pressing "Profissionais" again brings it forward and, with two children, cascades again.
    QTest::mouseClick(botao(*menu, "bProfissionais"), Qt::LeftButton);
    QCOMPARE(areaFilhas(*menu)->subWindowList().size(), 2);
    QCOMPARE(areaFilhas(*menu)->activeSubWindow(), duas.at(0));
}

void TstMenu::functionsNotYetThere_data()
{
    QTest::addColumn<QString>("botao");
    QTest::newRow("Profissionais") << "bProfissionais";
    QTest::newRow("Procedimentos") << "bSubCP";
    QTest::newRow("Relatório") << "bRelatorio";
}

void TstMenu::functionsNotYetThere()
{
    QFETCH(QString, botao);
    auto menu = novoMenu();
    ModalWatcher mensagens;
    QTest::mouseClick(menu->findChild<QToolButton *>(botao), Qt::LeftButton);
    QCOMPARE(mensagens.texts, QStringList{QStringLiteral("Esta função ainda não está disponível.")});
    QVERIFY(areaFilhas(*menu)->subWindowList().isEmpty());
}

void TstMenu::portugueseLanguage()
{
    installLanguage(*qobject_cast<QApplication *>(QCoreApplication::instance()));
    // pt-BR short dates whatever the machine's locale, and Qt's own texts in Portuguese.
    QCOMPARE(QLocale().toString(QDate(2024, 3, 5), QLocale::ShortFormat), QStringLiteral("05/03/2024"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancelar"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Sim"));
}

QTEST_MAIN(TstMenu)
#include "tst_menu.moc"
