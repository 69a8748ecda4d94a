/*
 * Tests the two process-ending functions, KillTask and ApagaProcessos. Most tests run them against
 * a FakeProcesses table whose entries, failing pid and current session are set by the test itself.
 * The fake records the pids it ended in order, so each test can compare who was ended and in what
 * sequence. ownerColumn and waitsForExit use the system table instead. NamedPrograms supplies real
 * processes for the name and waiting tests.
 */
#include "common/platform/Processes.h"
#include "common/uFuncoes.h"
#include "tests/support/FakeProcesses.h"
#include "tests/support/NamedPrograms.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <memory>
#include <unistd.h>

// Real processes are copies of sleep under names unique to the run (NamedPrograms).
class TestProcesses : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void endsByName_data();
    void endsByName();
    void longNameNotTruncated();
    void killTaskWithoutProcess();
    void ownProcessLast();
    void failureReportedAndScanGoesOn();
    void otherSessionsSpared_data();
    void otherSessionsSpared();
    void ownerColumn();
    void waitsForExit();

private:
    NamedPrograms m_programs;
};

void TestProcesses::initTestCase()
{
    QVERIFY2(m_programs.isValid(), qPrintable(m_programs.error()));
}

void TestProcesses::endsByName_data()
{
    NamedPrograms::addEndsByNameRows();
}

void TestProcesses::endsByName()
{
    m_programs.endsByName();
}

void TestProcesses::longNameNotTruncated()
{
    m_programs.longNameNotTruncated();
}

void TestProcesses::killTaskWithoutProcess()
{
    // A name that no process has gives 0.
    QCOMPARE(KillTask(m_programs.stem() + QStringLiteral("_nenhum.exe"), platform::systemProcesses()), 0);
}

void TestProcesses::ownProcessLast()
{
    FakeProcesses fake;
    const qint64 own = QCoreApplication::applicationPid();
    // This process is listed first but must be ended last; 4242 differs only in letter case, and
    // 4444 has another name.
    fake.entries = {{own, QStringLiteral("Rodarezuror")},
                    {4242, QStringLiteral("rodarezuror")},
                    {4343, QStringLiteral("Rodarezuror")},
                    {4444, QStringLiteral("outro")}};
    // KillTask ignores case and matches the ".exe" name to entries without it, ending three
    // processes, yet returns 1, not the count.
    QCOMPARE(KillTask(QStringLiteral("Rodarezuror.exe"), fake), 1);
    QCOMPARE(fake.ended, (QList<qint64>{4242, 4343, own}));
    fake.ended.clear();
    // ApagaProcessos on the same table spares 4242, so its match is case-sensitive, and it still
    // ends this process last.
    ApagaProcessos(QStringLiteral("Rodarezuror.exe"), fake, {});
    QCOMPARE(fake.ended, (QList<qint64>{4343, own}));
}

void TestProcesses::failureReportedAndScanGoesOn()
{
    FakeProcesses fake;
    fake.entries = {{10, QStringLiteral("VORNEXA")}, {11, QStringLiteral("VORNEXA")}};
    fake.failingPid = 10;
    QStringList reports;
    // The failure on pid 10 reaches the callback once, and the scan still goes on to end 11; the
    // upper-case extension still matches.
    ApagaProcessos(QStringLiteral("VORNEXA.EXE"), fake, [&reports](const QString &t) { reports << t; });
    QCOMPARE(reports, QStringList{QStringLiteral("Falha ao encerrar o processo !")});
    QCOMPARE(fake.ended, QList<qint64>{11});
    reports.clear();
    KillTask(QStringLiteral("vornexa.exe"), fake);
    QVERIFY(reports.isEmpty());
}

void TestProcesses::otherSessionsSpared_data()
{
    QTest::addColumn<bool>("killTask");
    QTest::newRow("ApagaProcessos") << false;
    QTest::newRow("KillTask") << true;
}

// Another operator's client on the same machine (another Windows session, another user here) keeps running;
// so does one whose session the system would not tell.
void TestProcesses::otherSessionsSpared()
{
    QFETCH(bool, killTask);
    FakeProcesses fake;
    fake.session = 2;
    // The current session is 2, so only 10 and 14 qualify; sessions 1 and 3 and the unknown -1 are
    // spared by both functions.
    fake.entries = {{10, QStringLiteral("Rodarezuror"), 2},
                    {11, QStringLiteral("Rodarezuror"), 1},
                    {12, QStringLiteral("Rodarezuror"), 3},
                    {13, QStringLiteral("Rodarezuror"), -1},
                    {14, QStringLiteral("Rodarezuror"), 2}};
    if (killTask)
        QCOMPARE(KillTask(QStringLiteral("Rodarezuror.exe"), fake), 1);
    else
        ApagaProcessos(QStringLiteral("Rodarezuror.exe"), fake, {});
    QCOMPARE(fake.ended, (QList<qint64>{10, 14}));
    fake.ended.clear();
    fake.entries = {{11, QStringLiteral("Rodarezuror"), 1}};
    // With only another session's process left, KillTask ends nothing and returns 0.
    QCOMPARE(KillTask(QStringLiteral("Rodarezuror.exe"), fake), 0);
    QVERIFY(fake.ended.isEmpty());
}

// Each process is marked with its user; this process is of the current one, the system's first of root.
void TestProcesses::ownerColumn()
{
    platform::Processes &table = platform::systemProcesses();
    // Here a session is the user id.
    QCOMPARE(table.currentSession(), qint64(::getuid()));
    const QList<platform::ProcessEntry> entries = table.snapshot();
    const auto own =
        std::ranges::find(entries, QCoreApplication::applicationPid(), &platform::ProcessEntry::pid);
    QVERIFY(own != entries.end());
    QCOMPARE(own->session, table.currentSession());
    const auto init = std::ranges::find(entries, qint64(1), &platform::ProcessEntry::pid);
    // pid 1 may be missing from the snapshot, so its owner is checked only when found.
    if (init != entries.end())
        QCOMPARE(init->session, qint64(0));
}

// Waiting ends when the process has exited, also while it is left unreaped by its parent.
void TestProcesses::waitsForExit()
{
    qint64 pid = 0;
    m_programs.waitsForExit(pid);
    // pid may not be set once waitsForExit has failed, so the check below is skipped.
    if (QTest::currentTestFailed())
        return;
    // Once reaped, too.
    QVERIFY(platform::systemProcesses().waitForExit(pid, 0));
}

QTEST_GUILESS_MAIN(TestProcesses)
#include "tst_processes.moc"
