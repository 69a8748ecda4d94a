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
// "Next" means a modal window other than the one active when the call was made. Handlers that do not close
// the window leave it open; the test then fails on its own time-out.
namespace ModalAnswer {
using Handler = std::function<void(QWidget *)>;

void onNext(Handler handler, int timeoutMs = 10000);
void clickButton(const QString &objectName, int timeoutMs = 10000);
void pressKey(int key, const QString &text = {}, int timeoutMs = 10000);

// True while a queued onNext answer would take this window; watchers leave it to that answer.
bool answerPendingFor(QWidget *modal);

// The text a message window shows: Label1 of the system's dialogs, or a QMessageBox's text.
QString textOf(QWidget *window);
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
    ModalAnswer::Handler handler_;
    QTimer timer_;
    // The window being answered; cleared when it hides, so a window shown again is answered again.
    QPointer<QWidget> current_;
};
