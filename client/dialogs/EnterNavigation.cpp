#include "client/dialogs/EnterNavigation.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

bool isEnter(const QKeyEvent *tecla)
{
    return tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter;
}

bool isFieldExit(const QFocusEvent *evento)
{
    const Qt::FocusReason razao = evento->reason();
    return razao != Qt::ActiveWindowFocusReason && razao != Qt::PopupFocusReason;
}

void focusNext(QWidget *janela)
{
    // QWidget::event turns a Tab into focusNextChild() on the widget that receives it.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(janela, &tab);
}

EnterNavigation::EnterNavigation(QWidget *janela) : QObject(janela), m_janela(janela) {}

void EnterNavigation::watch(QWidget *controle)
{
    controle->removeEventFilter(this);
    controle->installEventFilter(this);
}

void EnterNavigation::watchAll()
{
    const auto filhos = m_janela->findChildren<QWidget *>();
    for (QWidget *filho : filhos) {
        if (qobject_cast<QLineEdit *>(filho) || qobject_cast<QComboBox *>(filho) ||
            qobject_cast<QAbstractButton *>(filho))
            watch(filho);
    }
}

void EnterNavigation::onExit(QWidget *campo, std::function<void()> acao)
{
    watch(campo);
    m_saidas.push_back({campo, std::move(acao)});
}

bool EnterNavigation::eventFilter(QObject *objeto, QEvent *evento)
{
    if (evento->type() == QEvent::KeyPress && isEnter(static_cast<QKeyEvent *>(evento))) {
        if (auto *botao = qobject_cast<QAbstractButton *>(objeto);
            botao && !qobject_cast<QCheckBox *>(botao)) {
            botao->click(); // does nothing on a disabled button
            return true;
        }
        focusNext(m_janela);
        return true;
    }
    if (evento->type() == QEvent::FocusOut && isFieldExit(static_cast<QFocusEvent *>(evento))) {
        for (const Saida &saida : m_saidas) {
            if (saida.campo == objeto && saida.acao) {
                saida.acao();
                break;
            }
        }
    }
    return QObject::eventFilter(objeto, evento);
}
