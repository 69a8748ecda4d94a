#pragma once

class QWidget;

// Closes a window as its close button does: the child-window frame that holds it in the main window, so no
// empty frame stays behind, or the window itself when it stands alone.
void closeChildWindow(QWidget *window);
