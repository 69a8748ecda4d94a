#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QEvent;
class QFocusEvent;
class QKeyEvent;
class QWidget;

// Return or the keypad's Enter.
bool isEnter(const QKeyEvent *keyEvent);
// Leaving a field for another control of the same window, not losing the keyboard to another window or a
// popup list.
bool isFieldExit(const QFocusEvent *event);
// Moves the focus to the window's next control, as Tab does.
void focusNext(QWidget *window);

// The program's keyboard rule on a window's fields: Enter moves to the next control, and on a button presses
// it (a disabled button takes the key and does nothing). A field may have an exit handler, called when the
// focus leaves it for another control of the window. The window keeps its own filter for any other key.
class EnterNavigation : public QObject
{
    Q_OBJECT
public:
    explicit EnterNavigation(QWidget *window);

    // Enter on control follows the rule.
    void watch(QWidget *control);
    // Every edit, combo box, check box and button of the window, as they are now.
    void watchAll();
    // action runs when the focus leaves field for another control of the window; field is watched.
    void onExit(QWidget *field, std::function<void()> action);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct FieldExit
    {
        QPointer<QWidget> field;
        std::function<void()> action;
    };
    QWidget *m_window;
    std::vector<FieldExit> m_exits;
};
