#include "ModalAnswer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QList>
#include <QMessageBox>
#include <QTest>
#include <QWidget>

namespace ModalAnswer {

namespace {
// The window active when each waiting onNext answer was queued; that answer takes any other window.
QList<QPointer<QWidget>> &pendingBefore()
{
    static QList<QPointer<QWidget>> list;
    return list;
}
} // namespace

bool answerPendingFor(QWidget *modal)
{
    for (const QPointer<QWidget> &before : std::as_const(pendingBefore())) {
        if (before != modal)
            return true;
    }
    return false;
}

void onNext(Handler handler, int timeoutMs)
{
    QPointer<QWidget> before = QApplication::activeModalWidget();
    pendingBefore().append(before);
    auto *timer = new QTimer(qApp);
    auto deadline = QDeadlineTimer(timeoutMs);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, before, deadline, handler] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal != before && modal->isVisible()) {
            timer->stop();
            timer->deleteLater();
            pendingBefore().removeOne(before);
            handler(modal);
            return;
        }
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

} // namespace ModalAnswer

ModalWatcher::ModalWatcher(ModalAnswer::Handler handler) : handler_(std::move(handler))
{
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, &ModalWatcher::poll);
    timer_.start();
}

ModalWatcher::~ModalWatcher() = default;

bool ModalWatcher::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Hide && watched == current_) {
        current_->removeEventFilter(this);
        current_ = nullptr;
    }
    return false;
}

void ModalWatcher::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible() || modal == current_ || ModalAnswer::answerPendingFor(modal))
        return;
    current_ = modal;
    modal->installEventFilter(this);
    texts.append(ModalAnswer::textOf(modal));
    classes.append(QString::fromLatin1(modal->metaObject()->className()));
    if (handler_) {
        handler_(modal);
    } else {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(modal, &press);
    }
}
