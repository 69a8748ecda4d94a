#pragma once

#include <QDate>
#include <QString>

namespace platform {
class Launcher;
class MailClient;
class PrintQueues;
class Processes;
} // namespace platform

// What the client's code reaches outside itself: the screen, the clock, the machine, the program's run.
// Widget-free code calls it through services(); the client installs its real one at start (ClientServices),
// tests derive from this class and override only what they need. Every member has a usable default.
class Services
{
public:
    // The functions of the main window's buttons that open other windows.
    enum class Window
    {
        Professionals,
        Procedures,
        Authorization,
        AuthorizationsReport,
    };

    // The answers to a question with a third button.
    enum class Answer
    {
        No,
        Yes,
        Other,
    };

    Services() = default;
    virtual ~Services() = default;
    Services(const Services &) = delete;
    Services &operator=(const Services &) = delete;

    // Shows text as a message of kind (MessageKind); true only for "Sim" to a question. Default: standard
    // error, answers false.
    virtual bool showMessage(const QString &text, int kind);
    // A yes/no question with a third button captioned other. Default: the yes/no question of showMessage.
    virtual Answer ask(const QString &text, const QString &other);
    // The computer's current date.
    virtual QDate today();
    virtual platform::Processes &processes();
    // Shows a failure of a process operation. Default: standard error.
    virtual void reportFailure(const QString &text);
    virtual platform::Launcher &launcher();
    virtual platform::PrintQueues &printQueues();
    // The system's mail program, for sending a report.
    virtual platform::MailClient &mailClient();
    // The printing progress in the main window ("" clears it). Default: nowhere.
    virtual void showPrintProgress(const QString &text);
    // Opens the window of a function in the main window; false when the program has no such window yet.
    virtual bool openWindow(Window window);

    // Ends the program: from here on programEnding() holds and the running event loops stop once the current
    // event has finished. Code after the call still runs on the way out, so callers return at once.
    void endProgram();
    bool programEnding() const { return m_ending; }

protected:
    // What ending does after the flag is set. Default: stop every running event loop. Tests count instead,
    // so later modal loops still run.
    virtual void stopEventLoops();
    // Tests: the program is running again.
    void clearProgramEnding() { m_ending = false; }

private:
    bool m_ending = false;
};

// The installed services, or the defaults.
Services &services();
// Installs services (nullptr: the defaults) and returns the one installed before (nullptr: the defaults).
// The caller keeps ownership; it must outlive its installation.
Services *installServices(Services *installed);
