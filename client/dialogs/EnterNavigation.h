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
bool isEnter(const QKeyEvent *tecla);
// Leaving a field for another control of the same window, not losing the keyboard to another window or a
// popup list.
bool isFieldExit(const QFocusEvent *evento);
// Moves the focus to the window's next control, as Tab does.
void focusNext(QWidget *janela);

// The program's keyboard rule on a window's fields: Enter moves to the next control, and on a button presses
// it (a disabled button takes the key and does nothing). A field may have an exit handler, called when the
// focus leaves it for another control of the window. The window keeps its own filter for any other key.
class EnterNavigation : public QObject
{
    Q_OBJECT
public:
    explicit EnterNavigation(QWidget *janela);

    // Enter on controle follows the rule.
    void watch(QWidget *controle);
    // Every edit, combo box, check box and button of the window, as they are now.
    void watchAll();
    // acao runs when the focus leaves campo for another control of the window; campo is watched.
    void onExit(QWidget *campo, std::function<void()> acao);

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    struct Saida
    {
        QPointer<QWidget> campo;
        std::function<void()> acao;
    };
    QWidget *m_janela;
    std::vector<Saida> m_saidas;
};
