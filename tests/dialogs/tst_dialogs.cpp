/*
 * Qt Test suite that drives the client's message dialogs through MostraMensagem and FMR->Confirma
 * and checks layout, focus, banner and return value. Because each dialog is modal and blocks the
 * call, every test arms ModalAnswer first. Its callback runs while the window is open, takes a
 * snapshot with observe and then answers with a key or a click. initTestCase routes message
 * display to the real windows for the whole suite. cleanup resets login state after each test,
 * since confirmationBanner writes the user name.
 */
#include "client/app/LoginState.h"
#include "client/app/Messages.h"
#include "client/app/Services.h"
#include "client/dialogs/Dialogs.h"
#include "client/dialogs/uConfirma.h"
#include "tests/support/ModalAnswer.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

class TestDialogs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void layoutBySize_data();
    void layoutBySize();
    void answers_data();
    void answers();
    void confirmDefaultsToYes_data();
    void confirmDefaultsToYes();
    void confirmationBanner_data();
    void confirmationBanner();
    void kindsWithoutWindow_data();
    void kindsWithoutWindow();
};

namespace {
// The client's message display: the real dialog windows.
struct DialogServices : Services
{
    // Every message goes straight to showMessageInDialogs, and its result is returned unchanged,
    // so the tests see real windows.
    bool showMessage(const QString &text, int kind) override { return showMessageInDialogs(text, kind); }
} dialogServices;

// Snapshot of a shown dialog, filled inside the modal callback because the window is closed by the
// time MostraMensagem returns.
struct Seen
{
    QString windowClass;
    QString banner;
    QString text;
    int height = 0;
    int width = 0;
    int points = 0;
    int bannerPoints = 0;
    QString focus;
};

// Finds the "Letreiro" banner and "Label1" text labels and dereferences them unchecked, so every
// observed window must have both children; focus is empty when nothing holds it.
Seen observe(QWidget *window)
{
    Seen v;
    v.windowClass = QString::fromLatin1(window->metaObject()->className());
    auto *banner = window->findChild<QLabel *>(QStringLiteral("Letreiro"));
    auto *label = window->findChild<QLabel *>(QStringLiteral("Label1"));
    v.banner = banner->text();
    v.bannerPoints = banner->font().pointSize();
    v.text = label->text();
    v.points = label->font().pointSize();
    v.height = window->height();
    v.width = window->width();
    v.focus = window->focusWidget() ? window->focusWidget()->objectName() : QString();
    return v;
}

} // namespace

// Runs once for the whole suite, so all tests share the same dialog instances and services.
void TestDialogs::initTestCase()
{
    createDialogs();
    installServices(&dialogServices);
}

void TestDialogs::cleanup()
{
    // Without this, a user name set by one confirmationBanner row would change the question banner
    // in every later test.
    clearLoginState();
}

// In these rows, height is 210 plus length with a floor of 250 for alert, error and info, and 180
// plus length for the question. Font points drop past 40 characters, for example alert 40 gives 20
// points and alert 41 gives 14.
void TestDialogs::layoutBySize_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("banner");
    const QString alert = QStringLiteral("ALERTA!!!");
    const QString error = QStringLiteral("OCORREU UM ERRO");
    const QString info = QStringLiteral("INFORMAÇÃO!!!");
    QTest::newRow("alert empty") << 48 << 0 << 20 << 250 << 488 << alert;
    QTest::newRow("alert 40") << 48 << 40 << 20 << 250 << 488 << alert;
    QTest::newRow("alert 41") << 48 << 41 << 14 << 251 << 488 << alert;
    QTest::newRow("error 40") << 16 << 40 << 20 << 250 << 488 << error;
    QTest::newRow("error 41") << 16 << 41 << 14 << 251 << 488 << error;
    QTest::newRow("info 40") << 64 << 40 << 20 << 250 << 576 << info;
    QTest::newRow("info 120") << 64 << 120 << 14 << 330 << 576 << info;
    QTest::newRow("question 40") << 32 << 40 << 14 << 220 << 425 << QStringLiteral("ATENÇÃO ");
    QTest::newRow("question 41") << 32 << 41 << 10 << 221 << 425 << QStringLiteral("ATENÇÃO ");
    QTest::newRow("question 100") << 32 << 100 << 10 << 280 << 425 << QStringLiteral("ATENÇÃO ");
}

void TestDialogs::layoutBySize()
{
    QFETCH(int, kind);
    QFETCH(int, length);
    QFETCH(int, points);
    QFETCH(int, height);
    QFETCH(int, width);
    QFETCH(QString, banner);
    // Only the length varies, because every character is 'm'.
    const QString text(length, QLatin1Char('m'));
    Seen v;
    // The callback must be armed before the blocking call. Escape must close every kind, or the
    // test hangs; here it yields false.
    ModalAnswer::onNext([&v](QWidget *window) {
        v = observe(window);
        QTest::keyClick(window, Qt::Key_Escape);
    });
    QCOMPARE(MostraMensagem(text, kind), false);
    QCOMPARE(v.text, text);
    QCOMPARE(v.points, points);
    QCOMPARE(v.height, height);
    QCOMPARE(v.width, width);
    QCOMPARE(v.banner, banner);
    // Message windows focus "OK"; a question focuses "Não".
    QCOMPARE(v.focus, kind == 32 ? QStringLiteral("Bnao") : QStringLiteral("Bsim"));
}

// Only 's', 'S' or clicking Bsim on a question returns true. Enter and space answer Não because
// the question focuses Bnao. Message kinds return false even when OK (Bsim) is clicked.
void TestDialogs::answers_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("button"); // clicked when set, else the key is pressed
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");
    QTest::newRow("question Enter answers Não") << 32 << "" << int(Qt::Key_Return) << "" << false;
    QTest::newRow("question space answers Não") << 32 << "" << int(Qt::Key_Space) << " " << false;
    QTest::newRow("question s answers Sim") << 32 << "" << int(Qt::Key_S) << "s" << true;
    QTest::newRow("question S answers Sim") << 32 << "" << int(Qt::Key_S) << "S" << true;
    QTest::newRow("question n answers Não") << 32 << "" << int(Qt::Key_N) << "n" << false;
    QTest::newRow("question click Sim") << 32 << "Bsim" << 0 << "" << true;
    QTest::newRow("question click Não") << 32 << "Bnao" << 0 << "" << false;
    QTest::newRow("question Escape answers Não") << 32 << "" << int(Qt::Key_Escape) << "" << false;
    QTest::newRow("alert Enter closes") << 48 << "" << int(Qt::Key_Return) << "" << false;
    QTest::newRow("error space closes") << 16 << "" << int(Qt::Key_Space) << " " << false;
    QTest::newRow("info click OK closes") << 64 << "Bsim" << 0 << "" << false;
}

void TestDialogs::answers()
{
    QFETCH(int, kind);
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(bool, expected);
    // An empty button column selects a key press with its typed text; click rows carry key 0.
    if (button.isEmpty())
        ModalAnswer::pressKey(key, text);
    else
        ModalAnswer::clickButton(button);
    QCOMPARE(MostraMensagem(QStringLiteral("Confirma ?"), kind), expected);
}

// The default answer is matched case-sensitively: only "SIM" puts focus on Bsim, so "sim" behaves
// like "NAO".
void TestDialogs::confirmDefaultsToYes_data()
{
    QTest::addColumn<QString>("defaultAnswer");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("expected");
    QTest::newRow("SIM focuses Sim") << "SIM"
                                     << "Bsim" << true;
    QTest::newRow("sim is not SIM") << "sim"
                                    << "Bnao" << false;
    QTest::newRow("NAO") << "NAO"
                         << "Bnao" << false;
}

void TestDialogs::confirmDefaultsToYes()
{
    QFETCH(QString, defaultAnswer);
    QFETCH(QString, focus);
    QFETCH(bool, expected);
    QString focused;
    int tagWhenShown = -1;
    ModalAnswer::onNext([&focused, &tagWhenShown](QWidget *window) {
        focused = window->focusWidget()->objectName();
        // The cast assumes the modal window shown by Confirma is the TFMR instance.
        tagWhenShown = static_cast<TFMR *>(window)->answerTag();
        // Return goes to the focused widget, so the result shows which button received the default
        // focus.
        QTest::keyClick(window->focusWidget(), Qt::Key_Return);
    });
    QCOMPARE(FMR->Confirma(QStringLiteral("Confirma ?"), defaultAnswer), expected);
    QCOMPARE(focused, focus);
    // Once shown, the storage holds 0 until a button is pressed.
    QCOMPARE(tagWhenShown, 0);
}

// The banner is "ATENÇÃO " plus the trimmed user name. 8 + 12 = 20 characters keeps 14 points,
// while 8 + 13 = 21 drops to 12. Before login, the trailing space remains.
void TestDialogs::confirmationBanner_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("banner");
    QTest::addColumn<int>("points");
    QTest::newRow("before login") << ""
                                  << "ATENÇÃO " << 14;
    QTest::newRow("12 characters fits 20") << "JOSE DA SILV"
                                           << "ATENÇÃO JOSE DA SILV" << 14;
    QTest::newRow("13 characters gives 21") << "JOSE DA SILVA"
                                            << "ATENÇÃO JOSE DA SILVA" << 12;
    QTest::newRow("blanks trimmed") << "  ANA  "
                                    << "ATENÇÃO ANA" << 14;
}

void TestDialogs::confirmationBanner()
{
    QFETCH(QString, name);
    QFETCH(QString, banner);
    QFETCH(int, points);
    // Set before the call because the banner is built when the dialog is shown.
    loginState().NomeUsuario = name;
    Seen v;
    ModalAnswer::onNext([&v](QWidget *window) {
        v = observe(window);
        // N answers Não, so the call returns false.
        QTest::keyClick(window, Qt::Key_N);
    });
    QCOMPARE(MostraMensagem(QStringLiteral("Confirma ?"), MsgPergunta), false);
    QCOMPARE(v.banner, banner);
    QCOMPARE(v.bannerPoints, points);
}

// Kind codes that no row above uses; each must produce no window.
void TestDialogs::kindsWithoutWindow_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("0") << 0;
    QTest::newRow("100") << 100;
    QTest::newRow("-16") << -16;
}

void TestDialogs::kindsWithoutWindow()
{
    QFETCH(int, kind);
    // The watcher records the text of any modal that appears. qWait(50) gives a queued window time
    // to show before the check that none did.
    ModalWatcher watcher;
    QCOMPARE(MostraMensagem(QStringLiteral("nada"), kind), false);
    QTest::qWait(50);
    QVERIFY(watcher.texts.isEmpty());
}

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
