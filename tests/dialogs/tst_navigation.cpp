/*
 * Qt Test cases for the Enter-key handling that EnterNavigation puts on a window. Each test builds
 * a fresh TestWindow, waits for it to be active, gives one widget the focus and then sends keys or
 * focus events. It then compares the focused widget and the click and exit counters with what is
 * expected. The enter test takes its key, starting widget, expected focus and click count from the
 * rows in enter_data.
 */
#include "client/dialogs/EnterNavigation.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

// A window of two edits, a check box and two buttons, with the keyboard rule on all of them.
struct TestWindow
{
    QWidget window;
    QLineEdit *first = new QLineEdit(&window);
    QLineEdit *second = new QLineEdit(&window);
    QCheckBox *check = new QCheckBox(&window);
    QPushButton *ok = new QPushButton(QStringLiteral("OK"), &window);
    QPushButton *disabled = new QPushButton(QStringLiteral("Disabled"), &window);
    // Declared after the widgets, so it is built once they exist; as a child of window it is
    // deleted with it.
    EnterNavigation *navigation = new EnterNavigation(&window);
    int clicks = 0;
    // Counts calls of the callback that onExit registers for first.
    int exits = 0;

    TestWindow()
    {
        auto *layout = new QVBoxLayout(&window);
        for (QWidget *w :
             {static_cast<QWidget *>(first), static_cast<QWidget *>(second), static_cast<QWidget *>(check),
              static_cast<QWidget *>(ok), static_cast<QWidget *>(disabled)})
            layout->addWidget(w);
        // The button stays disabled; exitOnlyToAnotherControl enables it only long enough to give
        // it the focus.
        disabled->setEnabled(false);
        QObject::connect(ok, &QPushButton::clicked, [this] { ++clicks; });
        // Runs after all five widgets are created and laid out.
        navigation->watchAll();
        navigation->onExit(first, [this] { ++exits; });
        window.show();
        // Activation is what qWaitForWindowActive waits for in each test.
        window.activateWindow();
    }
};

class TestNavigation : public QObject
{
    Q_OBJECT
private slots:
    void enter_data();
    void enter();
    void exitOnlyToAnotherControl();
};

void TestNavigation::enter_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("clicks");
    QTest::newRow("edit moves on") << int(Qt::Key_Return) << "first"
                                   << "second" << 0;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << "first"
                                  << "second" << 0;
    QTest::newRow("check box moves on") << int(Qt::Key_Return) << "check"
                                        << "ok" << 0;
    // Enter on a button clicks it and leaves the focus where it was, so clicks goes to 1.
    QTest::newRow("button is pressed") << int(Qt::Key_Return) << "ok"
                                       << "ok" << 1;
    QTest::newRow("other keys untouched") << int(Qt::Key_A) << "first"
                                          << "first" << 0;
}

void TestNavigation::enter()
{
    QFETCH(int, key);
    QFETCH(QString, start);
    QFETCH(QString, focus);
    QFETCH(int, clicks);
    TestWindow j;
    QVERIFY(QTest::qWaitForWindowActive(&j.window));
    // Maps the names used in the rows to widgets; a name missing here would give a null widget.
    const QHash<QString, QWidget *> byName{{QStringLiteral("first"), j.first},
                                           {QStringLiteral("second"), j.second},
                                           {QStringLiteral("check"), j.check},
                                           {QStringLiteral("ok"), j.ok}};
    byName.value(start)->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(byName.value(start), Qt::Key(key));
    QCOMPARE(QApplication::focusWidget(), byName.value(focus));
    QCOMPARE(j.clicks, clicks);
}

void TestNavigation::exitOnlyToAnotherControl()
{
    TestWindow j;
    QVERIFY(QTest::qWaitForWindowActive(&j.window));
    j.first->setFocus(Qt::OtherFocusReason);

    // Another window taking the keyboard, or a popup list, is not an exit.
    for (Qt::FocusReason reason : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
        // The events are sent straight to first with these reasons, so the focus never really
        // moves; exits must stay 0.
        QFocusEvent focusOut(QEvent::FocusOut, reason);
        QCoreApplication::sendEvent(j.first, &focusOut);
    }
    QCOMPARE(j.exits, 0);

    // Leaving first by Enter is a real exit: exits becomes 1 and the focus lands on second.
    QTest::keyClick(j.first, Qt::Key_Return);
    QCOMPARE(j.exits, 1);
    QCOMPARE(QApplication::focusWidget(), j.second);

    // A disabled button takes Enter and does nothing; the focus does not move through it.
    j.disabled->setEnabled(true);
    j.disabled->setFocus(Qt::OtherFocusReason);
    j.disabled->setEnabled(false);
    QTest::keyClick(j.disabled, Qt::Key_Return);
    // Only ok's clicks are counted, so 0 shows that Enter on the disabled button did not reach ok.
    QCOMPARE(j.clicks, 0);
}

QTEST_MAIN(TestNavigation)
#include "tst_navigation.moc"
