#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

class QWidget;

// Test seam for modal windows: the real window shows, and a handler answers it from inside its modal loop.
//
//   ModalAnswer::clickButton("Bsim");            // answers the next modal window that appears
//   ModalAnswer::pressKey(Qt::Key_S, "s");       // a key on its focused control
//   ModalWatcher all([](QWidget *w) { ... });   // answers every modal window until destroyed
//
// "Next" means a modal window other than the one active when the call was made.
//
// A guard runs in every test that links this library: a modal window that stays open for kGuardGraceMs while
// no answer is queued for it and no handler is at work on it (forgotten, or answered by a handler that left
// it open) fails the running test with the window's class, title and texts, and is closed so that the test
// goes on instead of hanging until the CTest time-out.
namespace ModalAnswer {
using Handler = std::function<void(QWidget *)>;

void onNext(const Handler &handler, int timeoutMs = 10000);
void clickButton(const QString &objectName, int timeoutMs = 10000);
void pressKey(int key, const QString &text = {}, int timeoutMs = 10000);

// True while a queued onNext answer would take this window; watchers leave it to that answer.
bool answerPendingFor(QWidget *modal);

// The text a message window shows: Label1 of the system's dialogs, or a QMessageBox's text.
QString textOf(QWidget *window);

// What the guard reports of a window: its class, its title and every text it shows.
QString describe(QWidget *window);

inline constexpr int kGuardGraceMs = 2000;
} // namespace ModalAnswer

class ModalWatcher : public QObject
{
    Q_OBJECT
public:
    // Without a handler each window is recorded and closed with Escape (a question then answers "Não").
    explicit ModalWatcher(ModalAnswer::Handler handler = {});
    ~ModalWatcher() override;

    // Text and class of each window answered, in order.
    QStringList texts;
    QStringList classes;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void poll();
    ModalAnswer::Handler m_handler;
    QTimer m_timer;
    // The window being answered; cleared when it hides, so a window shown again is answered again.
    QPointer<QWidget> m_current;
};
