/*
 * Builds the client's main window for a test, and in the ProgramWindow role registers it as the
 * global FMenu until destruction. The show helpers wait on the windowing system, and the accessors
 * find named children of the window.
 */
#include "tests/support/MainWindowFixture.h"

#include "tests/support/ClientEnvironment.h"
#include "tests/support/Controls.h"

#include <QMdiArea>
#include <QTest>
#include <QTimer>
#include <QToolButton>

MainWindowFixture::MainWindowFixture(Role role, QSize size) : m_role(role)
{
    // Stops the window's own Timer1 before anything runs, so the window never starts its own
    // start-up sequence during a test.
    control<QTimer>(&window, "Timer1")->stop();
    window.resize(size);
    if (m_role == Role::ProgramWindow)
        FMenu = &window;
}

MainWindowFixture::~MainWindowFixture()
{
    // Clears FMenu only while it still points at this window, so a registration made later by
    // someone else is left in place.
    if (m_role == Role::ProgramWindow && FMenu == &window)
        FMenu = nullptr;
}

bool MainWindowFixture::showExposed()
{
    window.show();
    return QTest::qWaitForWindowExposed(&window);
}

bool MainWindowFixture::showActive()
{
    return ::showActive(&window);
}

QMdiArea *MainWindowFixture::childArea()
{
    return control<QMdiArea>(&window, "Image1");
}

QToolButton *MainWindowFixture::button(const char *name)
{
    return control<QToolButton>(&window, name);
}
