#include "common/platform/Launcher.h"
#include "common/platform/Locations.h"
#include "common/platform/PrintQueues.h"
#include "common/platform/Processes.h"
#include "common/uFuncoes.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The Windows implementations of the platform interfaces, on the system (or Wine). The processes are copies
// of rz_sleeper under unique names; nothing the test did not start is ever matched.
class TestPlatform : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void endsByName_data();
    void endsByName();
    void longNameNotTruncated();
    void killTaskWithoutProcess();
    void launcherOpensBeside();
    void printQueues();
    void importFile();

private:
    std::unique_ptr<QProcess> startProgram(const QString &exeName);
    static bool naTabela(const QString &exeName);
    QString sleeper() const;
    QTemporaryDir dir_;
    QString unico_;
};

void TestPlatform::initTestCase()
{
    QVERIFY(dir_.isValid());
    QVERIFY2(QFile::exists(sleeper()), qPrintable(sleeper()));
    unico_ = QStringLiteral("rzt%1").arg(QRandomGenerator::global()->generate() % 1000000);
}

QString TestPlatform::sleeper() const
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("rz_sleeper.exe"));
}

std::unique_ptr<QProcess> TestPlatform::startProgram(const QString &exeName)
{
    const QString path = dir_.filePath(exeName);
    if (!QFile::exists(path) && !QFile::copy(sleeper(), path))
        return nullptr;
    auto p = std::make_unique<QProcess>();
    p->start(path, {QStringLiteral("60")});
    if (!p->waitForStarted(5000))
        return nullptr;
    return p;
}

bool TestPlatform::naTabela(const QString &exeName)
{
    const QList<platform::ProcessEntry> entradas = platform::systemProcesses().snapshot();
    return std::any_of(entradas.cbegin(), entradas.cend(),
                       [&](const platform::ProcessEntry &e) { return e.exeName == exeName; });
}

void TestPlatform::endsByName_data()
{
    QTest::addColumn<QString>("exe");    // file name of the running process (suffix of the unique stem)
    QTest::addColumn<bool>("killTask");  // KillTask, else ApagaProcessos
    QTest::addColumn<QString>("pedido"); // name asked for (suffix of the unique stem)
    QTest::addColumn<bool>("encerrado");

    QTest::newRow("Apaga exact name") << "_app.exe" << false << "_app.exe" << true;
    QTest::newRow("Apaga other case is spared") << "_app.exe" << false << "_APP.EXE" << false;
    QTest::newRow("Apaga prefix is spared") << "_app2.exe" << false << "_app.exe" << false;
    QTest::newRow("KillTask any case") << "_app.exe" << true << "_APP.EXE" << true;
    QTest::newRow("KillTask mixed case") << "_app.exe" << true << "_ApP.eXe" << true;
    QTest::newRow("KillTask prefix is spared") << "_app2.exe" << true << "_APP.exe" << false;
}

void TestPlatform::endsByName()
{
    QFETCH(QString, exe);
    QFETCH(bool, killTask);
    QFETCH(QString, pedido);
    QFETCH(bool, encerrado);

    auto p = startProgram(unico_ + exe);
    QVERIFY(p);
    QTRY_VERIFY(naTabela(unico_ + exe));
    const bool capitais = pedido != pedido.toLower();
    const QString nome = (capitais ? unico_.toUpper() : unico_) + pedido;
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

void TestPlatform::longNameNotTruncated()
{
    const QString longo = unico_ + QStringLiteral("_nome_bem_comprido_de_programa.exe");
    auto p = startProgram(longo);
    QVERIFY(p);
    QTRY_VERIFY(naTabela(longo));
    ApagaProcessos(longo.left(15), platform::systemProcesses(), {});
    QVERIFY(!p->waitForFinished(300));
    ApagaProcessos(longo, platform::systemProcesses(), {});
    QVERIFY(p->waitForFinished(5000));
}

void TestPlatform::killTaskWithoutProcess()
{
    QCOMPARE(KillTask(unico_ + QStringLiteral("_nenhum.exe"), platform::systemProcesses()), 0);
    QVERIFY(!platform::systemProcesses().terminate(0));
}

void TestPlatform::launcherOpensBeside()
{
    // The system asks for "renovex.exe" in lower case; the file beside the executable is "Renovex.exe".
    // One fixed name, replaced at each run: Wine may hold the file of an ended process for a while.
    const QString nome = QStringLiteral("rzt_Lancado.exe");
    const QString ao_lado = QDir(QCoreApplication::applicationDirPath()).filePath(nome);
    QFile::remove(ao_lado);
    QVERIFY(QFile::copy(sleeper(), ao_lado));
    QVERIFY(platform::systemLauncher().openBesideExecutable(nome.toLower()));
    QTRY_VERIFY(naTabela(nome) || naTabela(nome.toLower()));
    QVERIFY(KillTask(nome, platform::systemProcesses()) != 0);
    QTRY_VERIFY(!naTabela(nome) && !naTabela(nome.toLower()));
    QVERIFY(!platform::systemLauncher().openBesideExecutable(unico_ + QStringLiteral("_ausente.exe")));
}

void TestPlatform::printQueues()
{
    platform::PrintQueues &filas = platform::systemPrintQueues();
    const QStringList nomes = filas.names();
    const QString padrao = filas.defaultName();
    QVERIFY2(padrao.isEmpty() || nomes.contains(padrao),
             qPrintable(padrao + QStringLiteral(" not in ") + nomes.join(QStringLiteral(", "))));
    QString erro;
    QVERIFY(!filas.sendRaw(unico_ + QStringLiteral("_sem_fila"), QStringLiteral("teste"), "\x1b@x\f", erro));
    QVERIFY(!erro.isEmpty());
}

void TestPlatform::importFile()
{
    QCOMPARE(platform::doctorsImportFile(), QStringLiteral("c:\\medicos.csv"));
}

QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
