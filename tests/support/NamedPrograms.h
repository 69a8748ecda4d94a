#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// Copies of a program that sleeps a minute, started under names a test picks, for the process operations on
// the system's own table. Every name begins with a stem unique to the run, so that nothing the test did not
// start is ever matched.
class NamedPrograms
{
public:
    NamedPrograms();

    // The folder for the copies is there and the sleeping program exists; otherwise error() says why.
    bool isValid() const;
    QString error() const;
    const QString &stem() const { return m_stem; }
    // Starts a copy of the sleeping program named exeName and waits until the system's table lists it. Null
    // when it did not start.
    std::unique_ptr<QProcess> start(const QString &exeName);
    // Whether the system's table lists a process of that executable name.
    static bool listed(const QString &exeName);

    // Ending by name, as a table of cases: the columns exe (the running program, after the stem), killTask
    // (KillTask, else ApagaProcessos), request (the name asked for, after the stem) and ended, with this
    // system's rows.
    static void addEndsByNameRows();
    // Runs the current row of that table.
    void endsByName();
    // A name longer than the kernel's 15-character short name: its first 15 characters end nothing, the whole
    // name ends the program.
    void longNameNotTruncated();
    // Waiting on the system's table ends when the process has exited, not before. pid: the ended process's.
    void waitsForExit(qint64 &pid);

private:
    QTemporaryDir m_dir;
    QString m_stem;
};

// Each system's part (tests/support/linux, tests/support/windows).
namespace namedprograms {

// A long program name on this system: the file's name and the name asked for, after the stem.
struct LongName
{
    QString file;
    QString request;
};

struct EndsByNameRow
{
    const char *title;
    QString exe;
    bool killTask;
    QString request;
    bool ended;
};

// The program whose copies are started: one that sleeps for the seconds of its argument.
QString sleeper();
// The rows of NamedPrograms::addEndsByNameRows() on this system, whose executable names differ.
QList<EndsByNameRow> endsByNameRows();
LongName longName();
// A program file name on this system, after the stem: with ".exe" where programs are named so.
QString programFile(const QString &stem);

} // namespace namedprograms
