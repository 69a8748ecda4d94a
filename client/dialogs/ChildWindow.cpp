#include "client/dialogs/ChildWindow.h"

#include <QMdiSubWindow>

void closeChildWindow(QWidget *janela)
{
    if (auto *filha = qobject_cast<QMdiSubWindow *>(janela->parentWidget()))
        filha->close();
    else
        janela->close();
}
