#pragma once

#include "client/shell/UMenu.h"

#include <QSize>

class QMdiArea;
class QToolButton;

// The client's main window for a case: its start-up timer stopped (the case logs in itself, or not at all),
// at a fixed size, not yet shown. As the program's main window (FMenu) the client's services open their
// windows in it; it stops being that when the fixture goes.
class MainWindowFixture
{
public:
    enum class Role
    {
        Window,        // a window of its own
        ProgramWindow, // also the program's main window (FMenu)
    };

    explicit MainWindowFixture(Role role = Role::Window, QSize size = QSize(1000, 700));
    ~MainWindowFixture();
    MainWindowFixture(const MainWindowFixture &) = delete;
    MainWindowFixture &operator=(const MainWindowFixture &) = delete;

    // Shows the window and waits until it is on screen; false when it never is.
    bool showExposed();
    // Shows the window and waits until it is the active one, so focus changes behave as for a user.
    bool showActive();

    // The area of the child windows, and a button of the main window's bar.
    QMdiArea *childArea();
    QToolButton *button(const char *name);

    TFMenu window;

private:
    Role m_role;
};
