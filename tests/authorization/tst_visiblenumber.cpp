/*
 * Checks how the authorization result message is placed and whether the authorization number stays
 * readable on the real screen while that message is up. placeClearOf tests the placement rule on
 * its own, with rectangles given directly. numberOnScreen works through the whole flow: it builds
 * a main window, opens the authorization form over it, types a card and an optional phone, and
 * clicks OK. It then inspects field and screen from inside a ModalWatcher callback that runs while
 * the message is open. init resets the environment and refills the login state before every test
 * function.
 */
#include "client/authorization/UAutorizaoProced.h"
#include "client/dialogs/MessageWindow.h"
#include "client/shell/Openers.h"
#include "tests/support/ClientEnvironment.h"
#include "tests/support/Controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>

// The authorization number on the real screen while "Autorizado" is up. Run under Xvfb at the screen sizes
// operators have (visible_number.sh): the screen's own pixels are read back, so a window that covers the
// field shows, which a widget's own value never would.
class TestVisibleNumber : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void placeClearOf_data();
    void placeClearOf();
    void numberOnScreen_data();
    void numberOnScreen();

private:
    // Started once in initTestCase and reset in init before each test function.
    ClientEnvironment m_env;
};

namespace {
// The part of `image` drawn in the field's red text colour.
int redPixels(const QImage &image)
{
    // A pixel counts only if red is above 160 and both green and blue are below 100, so grey or
    // black text never adds to the total.
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += c.red() > 160 && c.green() < 100 && c.blue() < 100;
        }
    return n;
}

QString text(const QRect &r)
{
    // Formats a rectangle for failure messages: a 576x250 rectangle at (352,275) gives
    // "576x250+352+275".
    return QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

// Share of pixels that agree between two images of the same size.
double sameShare(const QImage &a, const QImage &b)
{
    // Images of different sizes, or a null one, score 0, which is below the 0.9 the caller asks
    // for.
    if (a.size() != b.size() || a.isNull())
        return 0;
    // Both images go to one 32-bit format first, so a screen grab and a widget grab can be
    // compared pixel by pixel.
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    qint64 n = 0;
    for (int l = 0; l < x.height(); ++l)
        for (int c = 0; c < x.width(); ++c)
            n += x.pixel(c, l) == y.pixel(c, l);
    // Equal pixels over all pixels: 900 equal of 1000 gives 0.9.
    return double(n) / (double(x.width()) * x.height());
}
} // namespace

void TestVisibleNumber::initTestCase()
{
    QVERIFY(m_env.start());
}

void TestVisibleNumber::init()
{
    m_env.reset();
    loginState().CodUsuario = 7;
    loginState().NomeUsuario = QStringLiteral("ANA PAULA SOUZA");
    loginState().CodEmpresa = QStringLiteral("12");
    // The holder card in numberOnScreen_data starts with these same six digits; the dependent card
    // does not.
    loginState().PrefixoCartao = QStringLiteral("636019");
}

void TestVisibleNumber::placeClearOf_data()
{
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QPoint>("centre");
    QTest::addColumn<QRect>("guarded");
    QTest::addColumn<bool>("centred");
    // Centred on (640,400), the 576x250 window spans x 352..927 and y 275..524, so a field at y
    // 650 is already clear of it.
    QTest::newRow("clear of the field: stays centred")
        << QRect(0, 0, 1280, 800) << QPoint(640, 400) << QRect(400, 650, 400, 30) << true;
    // Here the field's band, y 380..409, crosses the centred window, so the window has to move.
    QTest::newRow("over the field: moves above")
        << QRect(0, 0, 1280, 800) << QPoint(640, 400) << QRect(340, 380, 600, 30) << false;
    // Centred at y 120 the window would start at y -5, above the screen, so the result cannot be
    // centred.
    QTest::newRow("field near the top: moves below")
        << QRect(0, 0, 1280, 800) << QPoint(640, 120) << QRect(340, 60, 600, 30) << false;
    QTest::newRow("short screen, field in the middle")
        << QRect(0, 0, 1366, 768) << QPoint(683, 384) << QRect(380, 360, 600, 40) << false;
    // A null rectangle intersects nothing, so the centred placement passes and is expected.
    QTest::newRow("no field") << QRect(0, 0, 1920, 1080) << QPoint(960, 540) << QRect() << true;
}

void TestVisibleNumber::placeClearOf()
{
    QFETCH(QRect, screen);
    QFETCH(QPoint, centre);
    QFETCH(QRect, guarded);
    QFETCH(bool, centred);
    const QSize windowSize(576, 250);
    const QRect r(MessageWindow::placeClearOf(windowSize, centre, guarded, screen), windowSize);
    QVERIFY(!r.intersects(guarded));
    QVERIFY(screen.contains(r));
    // QRect::center rounds down: top-left (352,275) with size 576x250 has right 927 and bottom
    // 524, giving (639,399), one pixel off (640,400); both count as centred.
    QCOMPARE(r.center() == centre || r.center() == centre - QPoint(1, 1), centred);
}

void TestVisibleNumber::numberOnScreen_data()
{
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("mainWindow"); // the main window: "maximizada", or a normal window's corner
    // Three main-window layouts times two cards give six rows; the dependent rows carry no phone.
    for (const char *mainWindow : {"maximizada", "normal acima à esquerda", "normal abaixo à direita"}) {
        QTest::addRow("holder, main window %s", mainWindow)
            << QStringLiteral("6360199110001238") << QStringLiteral("41998765432")
            << QString::fromUtf8(mainWindow);
        QTest::addRow("dependent, main window %s", mainWindow)
            << QStringLiteral("91000123000002") << QString() << QString::fromUtf8(mainWindow);
    }
}

void TestVisibleNumber::numberOnScreen()
{
    QFETCH(QString, card);
    QFETCH(QString, phone);
    QFETCH(QString, mainWindow);
    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect area = screen->availableGeometry();

    // The main window as the program shows it. Without a window manager a maximised window keeps its
    // size, so it is given the whole screen by hand.
    QMainWindow menu;
    menu.setWindowTitle(QStringLiteral("Rodarezuror"));
    if (mainWindow == QLatin1String("maximizada")) {
        menu.setGeometry(area);
        menu.showMaximized();
    } else {
        // Two thirds of the available area by integer division: 1280x800 gives 853x533.
        const QSize normal(area.width() * 2 / 3, area.height() * 2 / 3);
        // A name with "acima" pins the window to the area's top-left; any other is shifted toward
        // the area's bottom-right corner.
        menu.setGeometry(mainWindow.contains(QLatin1String("acima"))
                             ? QRect(area.topLeft(), normal)
                             : QRect(QPoint(0, 0), normal)
                                   .translated(area.bottomRight() - QPoint(normal.width(), normal.height())));
        menu.show();
    }
    QVERIFY(QTest::qWaitForWindowExposed(&menu));

    // The authorization window placed by the program's own opener.
    TFAutorizacaoSP w(&menu);
    auto *cardEdit = control<QLineEdit>(&w, "Ecartao");
    auto *professionalList = control<QComboBox>(&w, "Emedico");
    auto *procedureList = control<QComboBox>(&w, "Eprocedimento");
    auto *phoneEdit = control<QLineEdit>(&w, "EFone");
    auto *numberEdit = control<QLineEdit>(&w, "Eautorizacao");
    auto *bOK = control<QPushButton>(&w, "bOK");
    // Controls are found by object name, and a missing one is null; this check stops the row
    // before anything is typed.
    QVERIFY(cardEdit && professionalList && procedureList && phoneEdit && numberEdit && bOK);
    prepareModal(&w, 0);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    QTest::qWait(100);
    cardEdit->setFocus();
    // The card is confirmed with Return, and OK only turns enabled afterwards, which QTRY_VERIFY
    // waits for.
    QTest::keyClicks(cardEdit, card);
    QTest::keyClick(cardEdit, Qt::Key_Return);
    QTRY_VERIFY(bOK->isEnabled());
    professionalList->setCurrentIndex(2);
    procedureList->setCurrentIndex(3);
    if (!phone.isEmpty()) {
        phoneEdit->setFocus();
        // The cursor goes to the start so the typed digits fill the field from its first position.
        phoneEdit->setCursorPosition(0);
        QTest::keyClicks(phoneEdit, phone);
    }

    QStringList failures;
    QString number;
    int times = 0;
    // The callback collects every problem in failures instead of failing at once, so a single run
    // reports all of them together.
    ModalWatcher watcher([&](QWidget *window) {
        ++times;
        if (!QTest::qWaitForWindowExposed(window))
            failures << QStringLiteral("the message did not show");
        QTest::qWait(300); // both windows painted
        // Read while the message is up, so the value checked later is the one shown beside it.
        number = numberEdit->text();
        const QRect field(numberEdit->mapToGlobal(QPoint(0, 0)), numberEdit->size());
        const QRect message = window->frameGeometry();
        if (!numberEdit->isVisible())
            failures << QStringLiteral("the number's field is hidden");
        if (field.intersects(message))
            failures << QStringLiteral("the message %1 covers the field %2").arg(text(message), text(field));
        if (!screen->geometry().contains(field))
            failures << QStringLiteral("the field %1 is off the screen").arg(text(field));
        // What the screen shows where the field is: the field as it draws itself, red digits included.
        const QImage onScreen =
            screen->grabWindow(0, field.x(), field.y(), field.width(), field.height()).toImage();
        const QImage own = numberEdit->grab().toImage();
        // Fewer than 15 red pixels where the field is means the digits are not on screen, whatever
        // the field holds.
        if (redPixels(onScreen) < 15)
            failures << QStringLiteral("no red digits on the screen where the number is");
        // Under 90% agreement between the screen and the field's own rendering means something
        // else is drawn over the field.
        if (sameShare(onScreen, own) < 0.9)
            failures << QStringLiteral("the screen shows something else over the field (%1% alike)")
                            .arg(qRound(sameShare(onScreen, own) * 100));
        // Return is sent only after every read, so all grabs were taken while the message still
        // showed.
        QTest::keyClick(window, Qt::Key_Return);
    });
    QTest::mouseClick(bOK, Qt::LeftButton);

    // Exactly one message must have appeared.
    QTRY_COMPARE(times, 1);
    QCOMPARE(watcher.texts, QStringList{QStringLiteral("Autorizado")});
    QVERIFY(!number.isEmpty());
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
    w.close();
}

QTEST_MAIN(TestVisibleNumber)
#include "tst_visiblenumber.moc"
