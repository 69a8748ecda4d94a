/*
 * Runs process-ending tests against the system process table using copies of a sleeping program
 * named by the test. start copies the program into a temporary folder under the chosen name,
 * launches it, and waits until the table lists it. The test methods then ask KillTask,
 * ApagaProcessos or the table's own wait and terminate to act on that name, and check whether the
 * process ended. Every name is prefixed with a random stem, so matching never reaches processes
 * the test did not start.
 */
#include "tests/support/NamedPrograms.h"

#include "common/platform/Processes.h"
#include "common/uFuncoes.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>

#include <algorithm>

// The stem is "rzt" followed by 0 to 999999, for example "rzt4821". Names stay unique per run with
// high likelihood, not certainty.
NamedPrograms::NamedPrograms()
    : m_stem(QStringLiteral("rzt%1").arg(QRandomGenerator::global()->generate() % 1000000))
{}

bool NamedPrograms::isValid() const
{
    return m_dir.isValid() && QFile::exists(namedprograms::sleeper());
}

QString NamedPrograms::error() const
{
    if (!m_dir.isValid())
        return m_dir.errorString();
    return QStringLiteral("missing ") + namedprograms::sleeper();
}

std::unique_ptr<QProcess> NamedPrograms::start(const QString &exeName)
{
    const QString path = m_dir.filePath(exeName);
    // A copy made earlier under the same name is reused rather than copied again.
    if (!QFile::exists(path)) {
        if (!QFile::copy(namedprograms::sleeper(), path))
            return nullptr;
        // Adds the owner's execute bit, so the copy can be started on systems that do not carry it
        // over from the source file.
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
    }
    auto process = std::make_unique<QProcess>();
    // The argument makes the copy sleep 60 seconds, long enough to outlast every wait in these
    // tests if it is never ended.
    process->start(path, {QStringLiteral("60")});
    if (!process->waitForStarted(5000))
        return nullptr;
    const QDeadlineTimer deadline(5000);
    // Returns the process even if the table still does not list it after 5 s. The callers verify
    // listing separately with QVERIFY.
    while (!listed(exeName) && !deadline.hasExpired())
        QThread::msleep(10);
    return process;
}

bool NamedPrograms::listed(const QString &exeName)
{
    const QList<platform::ProcessEntry> entries = platform::systemProcesses().snapshot();
    return std::any_of(entries.cbegin(), entries.cend(),
                       [&](const platform::ProcessEntry &e) { return e.exeName == exeName; });
}

void NamedPrograms::addEndsByNameRows()
{
    QTest::addColumn<QString>("exe");
    QTest::addColumn<bool>("killTask");
    QTest::addColumn<QString>("request");
    QTest::addColumn<bool>("ended");
    const QList<namedprograms::EndsByNameRow> rows = namedprograms::endsByNameRows();
    for (const namedprograms::EndsByNameRow &row : rows)
        QTest::newRow(row.title) << row.exe << row.killTask << row.request << row.ended;
}

void NamedPrograms::endsByName()
{
    QFETCH(QString, exe);
    QFETCH(bool, killTask);
    QFETCH(QString, request);
    QFETCH(bool, ended);

    const std::unique_ptr<QProcess> process = start(m_stem + exe);
    QVERIFY(process);
    QVERIFY(listed(m_stem + exe));
    // A request spelled with capitals asks for the unique stem in capitals too.
    const bool capitals = request != request.toLower();
    const QString name = (capitals ? m_stem.toUpper() : m_stem) + request;
    int result = 0;
    if (killTask)
        result = KillTask(name, platform::systemProcesses());
    else
        ApagaProcessos(name, platform::systemProcesses(), {});
    // A process expected to live gets only 300 ms, so the case stays fast while still catching one
    // that was ended by mistake.
    const bool finished = process->waitForFinished(ended ? 5000 : 300);
    if (!finished) {
        // Kills a survivor so no copy outlives the case, whatever the outcome.
        process->kill();
        process->waitForFinished(5000);
    }
    QCOMPARE(finished, ended);
    if (killTask)
        QCOMPARE(result != 0, ended);
}

void NamedPrograms::longNameNotTruncated()
{
    const namedprograms::LongName name = namedprograms::longName();
    const std::unique_ptr<QProcess> process = start(m_stem + name.file);
    QVERIFY(process);
    QVERIFY(listed(m_stem + name.file));
    // Asks for just the first 15 characters, the length of the kernel's short name. The process
    // must survive, showing that matching uses the whole name.
    ApagaProcessos((m_stem + name.file).left(15), platform::systemProcesses(), {});
    QVERIFY(!process->waitForFinished(300));
    ApagaProcessos(m_stem + name.request, platform::systemProcesses(), {});
    QVERIFY(process->waitForFinished(5000));
}

void NamedPrograms::waitsForExit(qint64 &pid)
{
    const std::unique_ptr<QProcess> process =
        start(m_stem + namedprograms::programFile(QStringLiteral("_espera")));
    QVERIFY(process);
    platform::Processes &table = platform::systemProcesses();
    pid = process->processId();
    // Within 200 ms the live process has not exited, so the wait must report false before
    // terminate is called.
    QVERIFY(!table.waitForExit(pid, 200));
    QVERIFY(table.terminate(pid));
    QVERIFY(table.waitForExit(pid, 5000));
    process->waitForFinished(5000);
}
