/*
 * Answers modal windows from tests by polling QApplication::activeModalWidget on timers. onNext
 * queues a one-shot poller that hands the first new visible modal window to a handler.
 * ModalWatcher answers each new modal window in turn, and a per-application Guard fails the
 * current test when a modal window sits unanswered. They share file-level state: the window active
 * when each pending onNext was queued, the windows an onNext handler is working on, and a count of
 * running watcher handlers. answerPendingFor reads the first two so the guard and watchers leave a
 * window to a queued answer, and the guard also stands back while any watcher handler runs.
 */
#include "tests/support/ModalAnswer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QList>
#include <QMessageBox>
#include <QTest>
#include <QWidget>

#include <algorithm>

namespace ModalAnswer {

namespace {
// The window active when each waiting onNext answer was queued; that answer takes any other window.
QList<QPointer<QWidget>> &pendingBefore()
{
    // Holds one entry per waiting onNext call, so duplicates are allowed. An entry is null when no
    // modal window was active at queue time, and then it matches any modal window.
    static QList<QPointer<QWidget>> list;
    return list;
}

// Windows whose onNext handler is running (it may run nested event loops before the window closes).
QList<QPointer<QWidget>> &beingAnswered()
{
    static QList<QPointer<QWidget>> list;
    return list;
}
// Watchers whose handler is running.
int &watchersAnswering()
{
    static int count = 0;
    return count;
}

// Fails the running test on a modal window nobody answers, and closes it.
class Guard : public QObject
{
public:
    // Parented to the application object, so the guard lives exactly as long as the application
    // and is deleted with it.
    Guard() : QObject(QCoreApplication::instance())
    {
        m_timer.setInterval(50);
        connect(&m_timer, &QTimer::timeout, this, &Guard::poll);
        m_timer.start();
    }

private:
    void poll()
    {
        // Started with every application; only a widget application's tests have modal windows.
        if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
            m_timer.stop();
            return;
        }
        QWidget *modal = QApplication::activeModalWidget();
        // Any of these conditions resets tracking. A window that was left alone and is unanswered
        // again later starts a fresh grace period.
        if (!QTest::currentTestFunction() || !modal || !modal->isVisible() || answerPendingFor(modal) ||
            watchersAnswering() > 0) {
            m_window = nullptr;
            return;
        }
        // A different modal window restarts the clock, so each window gets its own full
        // kGuardGraceMs before failing.
        if (modal != m_window) {
            m_window = modal;
            m_since.start();
            return;
        }
        // Example: polls run every 50 ms, so with a 2000 ms grace a window first seen at t=0 is
        // failed on the first poll at or after t=2000.
        if (m_since.elapsed() < kGuardGraceMs)
            return;
        m_window = nullptr;
        const QByteArray what = ("a modal window no answer took: " + describe(modal)).toUtf8();
        QTest::qFail(what.constData(), __FILE__, __LINE__);
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->QDialog::done(QDialog::Rejected); // past any override that might ask again
        else
            modal->close();
    }

    QTimer m_timer;
    QPointer<QWidget> m_window; // the modal window unanswered since m_since
    QElapsedTimer m_since;
};

void startGuard()
{
    // The application owns the guard through its parent, so it is not leaked.
    new Guard;
}
} // namespace

// Runs startGuard whenever a QCoreApplication is constructed, so every test linking this code gets
// a guard without calling anything.
Q_COREAPP_STARTUP_FUNCTION(startGuard)

bool answerPendingFor(QWidget *modal)
{
    // Also covers a window whose handler has not returned yet, for example while it runs a nested
    // event loop before closing the window.
    if (beingAnswered().contains(modal))
        return true;
    const QList<QPointer<QWidget>> &pending = pendingBefore();
    // Example: pending holds {A}. For modal B one entry differs, so the answer is true. For A
    // itself it is false, unless another pending entry is B or null.
    return std::any_of(pending.cbegin(), pending.cend(),
                       [modal](const QPointer<QWidget> &before) { return before != modal; });
}

void onNext(const Handler &handler, int timeoutMs)
{
    // Captured before the poller starts, so a modal window already open at the call is never taken
    // as the next one.
    QPointer<QWidget> before = QApplication::activeModalWidget();
    pendingBefore().append(before);
    auto *timer = new QTimer(qApp);
    auto deadline = QDeadlineTimer(timeoutMs);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, before, deadline, handler] {
        QWidget *modal = QApplication::activeModalWidget();
        // Takes the window only once it is visible. A modal widget that is active but still hidden
        // is retried on the next 10 ms tick.
        if (modal && modal != before && modal->isVisible()) {
            timer->stop();
            timer->deleteLater();
            pendingBefore().removeOne(before);
            // Held as a QPointer so the removeOne below matches the same entry even if the handler
            // closes or deletes the window.
            QPointer<QWidget> answered = modal;
            beingAnswered().append(answered);
            // Stopped and removed from pendingBefore before the call, because the handler may run
            // nested event loops in which this timer must not fire again.
            handler(modal);
            beingAnswered().removeOne(answered);
            return;
        }
        // Reaching the deadline only warns. The pending entry is dropped, so the guard may then
        // fail the test if a window does appear.
        if (deadline.hasExpired()) {
            timer->stop();
            timer->deleteLater();
            pendingBefore().removeOne(before);
            qWarning("ModalAnswer: no modal window appeared in time");
        }
    });
    timer->start();
}

void clickButton(const QString &objectName, int timeoutMs)
{
    onNext(
        [objectName](QWidget *modal) {
            auto *button = modal->findChild<QAbstractButton *>(objectName);
            if (!button) {
                qWarning("ModalAnswer: no button %s", qPrintable(objectName));
                return;
            }
            QTest::mouseClick(button, Qt::LeftButton);
        },
        timeoutMs);
}

void pressKey(int key, const QString &text, int timeoutMs)
{
    onNext(
        [key, text](QWidget *modal) {
            // Keys go to the focused control when there is one, so for example a text field
            // receives typed characters rather than the dialog.
            QWidget *target = modal->focusWidget() ? modal->focusWidget() : modal;
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
            QApplication::sendEvent(target, &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
            QApplication::sendEvent(target, &release);
        },
        timeoutMs);
}

QString textOf(QWidget *window)
{
    if (auto *box = qobject_cast<QMessageBox *>(window))
        return box->text();
    if (auto *label = window->findChild<QLabel *>(QStringLiteral("Label1")))
        return label->text();
    return window->windowTitle();
}

QString describe(QWidget *window)
{
    // Example result: QMessageBox "Erro" "Arquivo não encontrado" — the class name, then each
    // quoted title and text.
    QStringList parts{QString::fromLatin1(window->metaObject()->className())};
    if (!window->windowTitle().isEmpty())
        parts << QLatin1Char('"') + window->windowTitle() + QLatin1Char('"');
    QStringList texts;
    if (auto *box = qobject_cast<QMessageBox *>(window))
        texts << box->text() << box->informativeText();
    const QList<QLabel *> labels = window->findChildren<QLabel *>();
    for (const QLabel *label : labels) {
        if (!label->isHidden())
            texts << label->text();
    }
    // Drops empty texts and repeats. A QMessageBox's text usually also appears in one of its own
    // labels.
    texts.removeAll(QString());
    texts.removeDuplicates();
    for (const QString &text : std::as_const(texts))
        parts << QLatin1Char('"') + text + QLatin1Char('"');
    return parts.join(QLatin1Char(' '));
}

} // namespace ModalAnswer

ModalWatcher::ModalWatcher(ModalAnswer::Handler handler) : m_handler(std::move(handler))
{
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, &ModalWatcher::poll);
    m_timer.start();
}

ModalWatcher::~ModalWatcher() = default;

bool ModalWatcher::eventFilter(QObject *watched, QEvent *event)
{
    // Forgets the window once it hides, so poll answers it again if it is shown again, for example
    // a dialog reused by exec().
    if (event->type() == QEvent::Hide && watched == m_current) {
        m_current->removeEventFilter(this);
        m_current = nullptr;
    }
    return false;
}

void ModalWatcher::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    // Skips the window already being answered, so a handler that leaves it open is not re-entered
    // on every 10 ms tick.
    if (!modal || !modal->isVisible() || modal == m_current || ModalAnswer::answerPendingFor(modal))
        return;
    m_current = modal;
    modal->installEventFilter(this);
    texts.append(ModalAnswer::textOf(modal));
    classes.append(QString::fromLatin1(modal->metaObject()->className()));
    // Raised around the handler so the guard does not fail a window the watcher is still working
    // on inside nested loops.
    ++ModalAnswer::watchersAnswering();
    if (m_handler) {
        m_handler(modal);
    } else {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(modal, &press);
    }
    --ModalAnswer::watchersAnswering();
}
