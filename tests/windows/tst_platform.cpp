#include "client/reports/TextMode.h"
#include "common/platform/FileReplace.h"
#include "common/platform/Launcher.h"
#include "common/platform/Locations.h"
#include "common/platform/MailClient.h"
#include "common/platform/PrintQueues.h"
#include "common/platform/Processes.h"
#include "common/platform/windows/PrintDataType.h"
#include "common/uFuncoes.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <thread>

#include <windows.h>

namespace {

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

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
    void rawJobReachesQueue();
    void importFile();
    void sessionColumn();
    void waitsForExit();
    void replaceHeldFile_data();
    void replaceHeldFile();
    void rawDataType_data();
    void rawDataType();
    void mailHandOff();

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
    QString erro;
    QVERIFY(platform::systemLauncher().openBesideExecutable(nome.toLower(), erro));
    QTRY_VERIFY(naTabela(nome) || naTabela(nome.toLower()));
    QVERIFY(KillTask(nome, platform::systemProcesses()) != 0);
    QTRY_VERIFY(!naTabela(nome) && !naTabela(nome.toLower()));
    QVERIFY(!platform::systemLauncher().openBesideExecutable(unico_ + QStringLiteral("_ausente.exe"), erro));
    QCOMPARE(erro, QStringLiteral("arquivo não encontrado"));
    // A file that is no program: the system's reason, whatever its language.
    const QString falso =
        QDir(QCoreApplication::applicationDirPath()).filePath(unico_ + QStringLiteral("_falso.exe"));
    QVERIFY(writeBytes(falso, "isto nao e um programa"));
    erro.clear();
    QVERIFY(!platform::systemLauncher().openBesideExecutable(QFileInfo(falso).fileName(), erro));
    QFile::remove(falso);
    QVERIFY(!erro.isEmpty());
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

// A text-mode job through the spooler reaches the printer byte for byte: control codes, NUL, Windows-1252
// accents, form feeds. Needs a queue that keeps what it receives (RZ_PRINT_QUEUE, and RZ_PRINT_CAPTURE the
// file it writes: tests/windows/print_wine.sh sets up CUPS's raw queue for Wine); skipped without one.
void TestPlatform::rawJobReachesQueue()
{
    const QString fila = qEnvironmentVariable("RZ_PRINT_QUEUE");
    const QString captura = qEnvironmentVariable("RZ_PRINT_CAPTURE");
    if (fila.isEmpty() || captura.isEmpty())
        QSKIP(
            "no capturing queue (RZ_PRINT_QUEUE, RZ_PRINT_CAPTURE): tests/windows/print_wine.sh sets one up");
    platform::PrintQueues &filas = platform::systemPrintQueues();
    QVERIFY2(filas.names().contains(fila), qPrintable(filas.names().join(QStringLiteral(", "))));

    TextJob trabalho;
    trabalho.lines = 10;
    trabalho.columns = 20;
    trabalho.pitch = FontPitch::S12cpp;
    trabalho.lpp = LinesPerInch::Seis;
    trabalho.accents = AccentMode::Transliterate;
    TextPage pagina;
    pagina.texts = {{1, 1, QStringLiteral("EMPRESA"), false},
                    {2, 3, QStringLiteral("Título"), true},
                    {4, 1, QStringLiteral("Autorização nº 12"), false}};
    trabalho.pages = {pagina, pagina};
    const QByteArray bytes = textModeBytes(trabalho);
    QVERIFY(bytes.contains('\0'));

    QString erro;
    QVERIFY2(filas.sendRaw(fila, QStringLiteral("Rodarezuror"), bytes, erro), qPrintable(erro));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(captura).size() >= bytes.size(), 30000);
    QCOMPARE(readBytes(captura), bytes);
}

void TestPlatform::importFile()
{
    QCOMPARE(platform::doctorsImportFile(), QStringLiteral("c:\\medicos.csv"));
}

// Every entry carries its session; this process's is the current one. (Wine has a single session: the filter
// itself is shown with a table of several sessions in tst_processes.)
void TestPlatform::sessionColumn()
{
    platform::Processes &tabela = platform::systemProcesses();
    const QList<platform::ProcessEntry> entradas = tabela.snapshot();
    const auto proprio =
        std::find_if(entradas.cbegin(), entradas.cend(), [](const platform::ProcessEntry &e) {
            return e.pid == QCoreApplication::applicationPid();
        });
    QVERIFY(proprio != entradas.cend());
    QVERIFY(tabela.currentSession() >= 0);
    QCOMPARE(proprio->session, tabela.currentSession());
}

void TestPlatform::waitsForExit()
{
    auto p = startProgram(unico_ + QStringLiteral("_espera.exe"));
    QVERIFY(p);
    platform::Processes &tabela = platform::systemProcesses();
    const qint64 pid = p->processId();
    QVERIFY(!tabela.waitForExit(pid, 200));
    QVERIFY(tabela.terminate(pid));
    QVERIFY(tabela.waitForExit(pid, 5000));
    p->waitForFinished(5000);
}

void TestPlatform::replaceHeldFile_data()
{
    QTest::addColumn<bool>("holdsNew"); // the new file is held (a virus scanner), else the target
    QTest::addColumn<int>("share");     // share mode of the holder
    QTest::addColumn<int>("releaseMs"); // when the holder lets go; -1: never
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<bool>("aside"); // the old file was moved aside to make room

    const int noDelete = FILE_SHARE_READ | FILE_SHARE_WRITE;
    QTest::newRow("target released after a moment") << false << noDelete << 700 << true << false;
    QTest::newRow("new file released after a moment") << true << noDelete << 700 << true << false;
    QTest::newRow("target never released") << false << noDelete << -1 << false << false;
    // As Windows holds a running program's file: it may be renamed but not written over.
    QTest::newRow("target held like a running program")
        << false << int(FILE_SHARE_READ | FILE_SHARE_DELETE) << -1 << true << true;
}

// A file held without FILE_SHARE_DELETE cannot be renamed or replaced: replacing waits for it with growing
// pauses, and when it stays held, fails with the system's reason and both files as they were.
void TestPlatform::replaceHeldFile()
{
    QFETCH(bool, holdsNew);
    QFETCH(int, share);
    QFETCH(int, releaseMs);
    QFETCH(bool, replaced);
    QFETCH(bool, aside);

    const QString alvo = dir_.filePath(unico_ + QStringLiteral("_alvo.exe"));
    const QString antigo = alvo + QStringLiteral(".antigo");
    QFile::remove(antigo);
    QVERIFY(writeBytes(alvo, "programa antigo"));
    QFile novo(alvo + QStringLiteral(".0000abcd.novo"));
    QFile::remove(novo.fileName());
    QVERIFY(platform::openReplacement(novo, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QCOMPARE(novo.write("programa novo"), qint64(13));

    const std::wstring segurado = QDir::toNativeSeparators(holdsNew ? novo.fileName() : alvo).toStdWString();
    HANDLE holder = ::CreateFileW(segurado.c_str(), GENERIC_READ, DWORD(share), nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    QVERIFY(holder != INVALID_HANDLE_VALUE);
    std::thread release;
    if (releaseMs >= 0)
        release = std::thread([holder, releaseMs] {
            ::Sleep(DWORD(releaseMs));
            ::CloseHandle(holder);
        });

    QString erro;
    const bool ok =
        platform::replaceFile(novo, alvo, erro, std::chrono::milliseconds(releaseMs >= 0 ? 10000 : 1500));
    if (release.joinable())
        release.join();
    else
        ::CloseHandle(holder);

    QCOMPARE(ok, replaced);
    QCOMPARE(readBytes(alvo), replaced ? QByteArray("programa novo") : QByteArray("programa antigo"));
    QCOMPARE(QFile::exists(antigo), aside);
    if (aside) {
        // Removed at a later start, once nothing holds it.
        QCOMPARE(readBytes(antigo), QByteArray("programa antigo"));
        platform::removeReplaceLeftovers(alvo);
        QVERIFY(!QFile::exists(antigo));
    }
    if (replaced) {
        QVERIFY(erro.isEmpty());
        QVERIFY(!QFile::exists(novo.fileName()));
    } else {
        QVERIFY(!erro.isEmpty());
        QCOMPARE(readBytes(novo.fileName()), QByteArray("programa novo"));
        QFile::remove(novo.fileName());
    }
}

void TestPlatform::rawDataType_data()
{
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("classic driver") << QStringList{"RAW", "RAW [FF appended]", "NT EMF 1.008", "TEXT"}
                                    << "RAW";
    QTest::newRow("version 4 driver") << QStringList{"XPS2GDI", "XPS_PASS", "NT EMF 1.008"} << "XPS_PASS";
    QTest::newRow("both offered") << QStringList{"XPS_PASS", "RAW"} << "RAW";
    QTest::newRow("lower case") << QStringList{"raw", "xps_pass"} << "RAW";
    QTest::newRow("not told") << QStringList{} << "RAW";
    QTest::newRow("neither") << QStringList{"NT EMF 1.008"} << "RAW";
}

void TestPlatform::rawDataType()
{
    QFETCH(QStringList, offered);
    QFETCH(QString, chosen);
    QCOMPARE(platform::rawDataType(offered), chosen);
}

// The hand-off through the system's Simple MAPI, under Wine: Wine passes it on as a mailto: link to the first
// program of its "Mailers" list (the attachment is dropped there, and the owner window is not used). The list
// is narrowed to xdg-email, and the test's PATH puts a recording one first (tests/windows/fakebin), which
// writes its arguments to RZ_XDG_EMAIL_LOG.
void TestPlatform::mailHandOff()
{
    if (!::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version"))
        QSKIP("Wine only: on Windows the mail program's own window would open");
    const QString registro = qEnvironmentVariable("RZ_XDG_EMAIL_LOG");
    if (registro.isEmpty())
        QSKIP("RZ_XDG_EMAIL_LOG is not set (run through CTest)");
    const QString arquivoRegistro =
        registro.startsWith(QLatin1Char('/')) ? QStringLiteral("Z:") + registro : registro;
    QFile::remove(arquivoRegistro);
    {
        QSettings wine(QStringLiteral("HKEY_CURRENT_USER\\Software\\Wine\\WineBrowser"),
                       QSettings::NativeFormat);
        wine.setValue(QStringLiteral("Mailers"), QStringLiteral("xdg-email"));
    }
    const QString pdf = dir_.filePath(QStringLiteral("Relatório Autorizações.pdf"));
    QVERIFY(writeBytes(pdf, "%PDF-1.4\n"));
    QString erro;
    const bool aceito =
        platform::systemMailClient().compose(QStringLiteral("Relatório Autorizações"), pdf, 0, erro);
    QVERIFY2(aceito, qPrintable(erro));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(arquivoRegistro), 15000);
    const QByteArray link = readBytes(arquivoRegistro).trimmed();
    QVERIFY2(link.startsWith("mailto:"), link.constData());
    // Wine writes the subject in the ANSI code page, percent-encoded.
    const QString texto = QString::fromLatin1(QByteArray::fromPercentEncoding(link));
    QVERIFY2(texto.contains(QStringLiteral("subject=Relatório Autorizações")), qPrintable(texto));
}

QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
