/*
 * Closes the QMdiSubWindow that frames the window, or the window itself when there is no such
 * frame.
 */
#include "client/dialogs/ChildWindow.h"

#include <QMdiSubWindow>

void closeChildWindow(QWidget *window)
{
    if (auto *child = qobject_cast<QMdiSubWindow *>(window->parentWidget()))
        child->close();
    else
        window->close();
}
