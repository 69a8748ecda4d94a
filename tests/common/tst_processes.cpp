#include "common/platform/Processes.h"
#include "common/uFuncoes.h"
#include "tests/support/FakeProcesses.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <unistd.h>

// Real processes are copies of sleep under unique names; nothing the test did not start is ever matched.
class TstProcesses : public QObject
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
    std::unique_ptr<QProcess> startProgram(const QString &exeName);
    QTemporaryDir m_dir;
    QString m_uniquePrefix;
};

void TstProcesses::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_uniquePrefix = QStringLiteral("rzt%1").arg(QRandomGenerator::global()->generate() % 1000000);
}

std::unique_ptr<QProcess> TstProcesses::startProgram(const QString &exeName)
{
    const QString path = m_dir.filePath(exeName);
    if (!QFile::exists(path)) {
        if (!QFile::copy(QStringLiteral("/bin/sleep"), path))
            return nullptr;
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
    }
    auto p = std::make_unique<QProcess>();
    p->start(path, {QStringLiteral("60")});
    if (!p->waitForStarted(5000))
        return nullptr;
    return p;
}

void TstProcesses::endsByName_data()
{
    QTest::addColumn<QString>("exe");    // file name of the running process (suffix of the unique stem)
    QTest::addColumn<bool>("killTask");  // KillTask, else ApagaProcessos
    QTest::addColumn<QString>("pedido"); // name asked for (suffix of the unique stem)
    QTest::addColumn<bool>("encerrado");

    QTest::newRow("Apaga exact with .exe mapped") << "_app" << false << "_app.exe" << true;
    QTest::newRow("Apaga exact name") << "_app" << false << "_app" << true;
    QTest::newRow("Apaga other case is spared") << "_app" << false << "_APP.exe" << false;
    QTest::newRow("Apaga executable named .exe") << "_win.exe" << false << "_win.exe" << true;
    QTest::newRow("Apaga prefix is spared") << "_app2" << false << "_app.exe" << false;
    QTest::newRow("KillTask any case") << "_app" << true << "_APP.EXE" << true;
    QTest::newRow("KillTask mixed case no .exe") << "_app" << true << "_ApP" << true;
    QTest::newRow("KillTask prefix is spared") << "_app2" << true << "_APP.exe" << false;
    QTest::newRow("KillTask .exe upper on .exe file") << "_win.exe" << true << "_WIN.EXE" << true;
}

void TstProcesses::endsByName()
{
    QFETCH(QString, exe);
    QFETCH(bool, killTask);
    QFETCH(QString, pedido);
    QFETCH(bool, encerrado);

    auto p = startProgram(m_uniquePrefix + exe);
    QVERIFY(p);
    // A request spelled with capitals asks for the unique stem in capitals too.
    const bool capitais = pedido != pedido.toLower();
    const QString nome = (capitais ? m_uniquePrefix.toUpper() : m_uniquePrefix) + pedido;
    int resultado = 0;
    if (killTask)
        resultado = KillTask(nome, platform::systemProcesses());
    else
        ApagaProcessos(nome, platform::systemProcesses(), {});
    const bool terminou = p->waitForFinished(encerrado ? 5000 : 300);
    QCOMPARE(terminou, encerrado);
    if (killTask)
        QCOMPARE(resultado != 0, encerrado);
    if (!terminou) {
        p->kill();
        p->waitForFinished(5000);
    }
}

void TstProcesses::longNameNotTruncated()
{
    // The kernel's short name keeps 15 characters; the match must use the whole file name.
    const QString longo = m_uniquePrefix + QStringLiteral("_nome_bem_comprido");
    auto p = startProgram(longo);
    QVERIFY(p);
    ApagaProcessos(longo.left(15), platform::systemProcesses(), {});
    QVERIFY(!p->waitForFinished(300));
    ApagaProcessos(longo + QStringLiteral(".exe"), platform::systemProcesses(), {});
    QVERIFY(p->waitForFinished(5000));
}

void TstProcesses::killTaskWithoutProcess()
{
    QCOMPARE(KillTask(m_uniquePrefix + QStringLiteral("_nenhum.exe"), platform::systemProcesses()), 0);
}

void TstProcesses::ownProcessLast()
{
    FakeProcesses fake;
    const qint64 proprio = QCoreApplication::applicationPid();
    fake.entries = {{proprio, QStringLiteral("Rodarezuror")},
                    {4242, QStringLiteral("rodarezuror")},
                    {4343, QStringLiteral("Rodarezuror")},
                    {4444, QStringLiteral("outro")}};
    QCOMPARE(KillTask(QStringLiteral("Rodarezuror.exe"), fake), 1);
    QCOMPARE(fake.ended, (QList<qint64>{4242, 4343, proprio}));
    fake.ended.clear();
    ApagaProcessos(QStringLiteral("Rodarezuror.exe"), fake, {});
    QCOMPARE(fake.ended, (QList<qint64>{4343, proprio}));
}

void TstProcesses::failureReportedAndScanGoesOn()
{
    FakeProcesses fake;
    fake.entries = {{10, QStringLiteral("VORNEXA")}, {11, QStringLiteral("VORNEXA")}};
    fake.failingPid = 10;
    QStringList relatos;
    ApagaProcessos(QStringLiteral("VORNEXA.EXE"), fake, [&relatos](const QString &t) { relatos << t; });
    QCOMPARE(relatos, QStringList{QStringLiteral("Falha ao encerrar o processo !")});
    QCOMPARE(fake.ended, QList<qint64>{11});
    relatos.clear();
    KillTask(QStringLiteral("vornexa.exe"), fake);
    QVERIFY(relatos.isEmpty());
}

void TstProcesses::otherSessionsSpared_data()
{
    QTest::addColumn<bool>("killTask");
    QTest::newRow("ApagaProcessos") << false;
    QTest::newRow("KillTask") << true;
}

// Another operator's client on the same machine (another Windows session, another user here) keeps running;
// so does one whose session the system would not tell.
void TstProcesses::otherSessionsSpared()
{
    QFETCH(bool, killTask);
    FakeProcesses fake;
    fake.session = 2;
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
    QCOMPARE(KillTask(QStringLiteral("Rodarezuror.exe"), fake), 0);
    QVERIFY(fake.ended.isEmpty());
}

// Each process is marked with its user; this process is of the current one, the system's first of root.
void TstProcesses::ownerColumn()
{
    platform::Processes &tabela = platform::systemProcesses();
    QCOMPARE(tabela.currentSession(), qint64(::getuid()));
    const QList<platform::ProcessEntry> entradas = tabela.snapshot();
    const auto proprio =
        std::ranges::find(entradas, QCoreApplication::applicationPid(), &platform::ProcessEntry::pid);
    QVERIFY(proprio != entradas.end());
    QCOMPARE(proprio->session, tabela.currentSession());
    const auto init = std::ranges::find(entradas, qint64(1), &platform::ProcessEntry::pid);
    if (init != entradas.end())
        QCOMPARE(init->session, qint64(0));
}

// Waiting ends when the process has exited, also while it is left unreaped by its parent.
void TstProcesses::waitsForExit()
{
    auto p = startProgram(m_uniquePrefix + QStringLiteral("_espera"));
    QVERIFY(p);
    platform::Processes &tabela = platform::systemProcesses();
    const qint64 pid = p->processId();
    QVERIFY(!tabela.waitForExit(pid, 200));
    QVERIFY(tabela.terminate(pid));
    QVERIFY(tabela.waitForExit(pid, 5000));
    p->waitForFinished(5000);
    QVERIFY(tabela.waitForExit(pid, 0));
}

QTEST_GUILESS_MAIN(TstProcesses)
#include "tst_processes.moc"
