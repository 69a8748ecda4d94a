/*
 * Turns Enter into the program's navigation and runs field exit handlers, all inside one event
 * filter per window. Enter on a push button or tool button clicks it, and on anything else sends
 * the window a Tab. Focus leaving a field for a control of the same window runs that field's
 * handler. Other events pass through untouched.
 */
#include "client/dialogs/EnterNavigation.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

bool isEnter(const QKeyEvent *keyEvent)
{
    return keyEvent->key() == Qt::Key_Return || keyEvent->key() == Qt::Key_Enter;
}

bool isFieldExit(const QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    // Switching windows or opening a popup list does not count as leaving the field, so opening a
    // combo box's list runs no handler.
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

void focusNext(QWidget *window)
{
    // QWidget::event turns a Tab into focusNextChild() on the widget that receives it.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &tab);
}

EnterNavigation::EnterNavigation(QWidget *window) : QObject(window), m_window(window) {}

void EnterNavigation::watch(QWidget *control)
{
    // Removing first means a control named by both watch and onExit gets the filter only once.
    control->removeEventFilter(this);
    control->installEventFilter(this);
}

void EnterNavigation::watchAll()
{
    const auto children = m_window->findChildren<QWidget *>();
    for (QWidget *child : children) {
        if (qobject_cast<QLineEdit *>(child) || qobject_cast<QComboBox *>(child) ||
            qobject_cast<QAbstractButton *>(child))
            watch(child);
    }
}

void EnterNavigation::onExit(QWidget *field, std::function<void()> action)
{
    watch(field);
    // A field registered twice keeps both entries, but only its first action runs.
    m_exits.push_back({field, std::move(action)});
}

bool EnterNavigation::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && isEnter(static_cast<QKeyEvent *>(event))) {
        if (auto *button = qobject_cast<QAbstractButton *>(watched);
            button && !qobject_cast<QCheckBox *>(button)) {
            button->click(); // does nothing on a disabled button
            return true;
        }
        focusNext(m_window);
        return true;
    }
    // The focus-out event is not consumed, so the field still handles it after the handler runs.
    if (event->type() == QEvent::FocusOut && isFieldExit(static_cast<QFocusEvent *>(event))) {
        for (const FieldExit &fieldExit : m_exits) {
            // A destroyed field's QPointer is null and never matches.
            if (fieldExit.field == watched && fieldExit.action) {
                fieldExit.action();
                break;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}
