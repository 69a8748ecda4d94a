#include "client/reports/TextMode.h"
#include "common/platform/FileReplace.h"
#include "common/platform/Launcher.h"
#include "common/platform/Locations.h"
#include "common/platform/MailClient.h"
#include "common/platform/PrintQueues.h"
#include "common/platform/Processes.h"
#include "common/platform/windows/PrintDataType.h"
#include "common/uFuncoes.h"
#include "tests/support/NamedPrograms.h"
#include "tests/support/TestFiles.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <thread>

#include <windows.h>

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
    QTemporaryDir m_dir;
    NamedPrograms m_programs;
};

void TestPlatform::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(m_programs.isValid(), qPrintable(m_programs.error()));
}

void TestPlatform::endsByName_data()
{
    NamedPrograms::addEndsByNameRows();
}

void TestPlatform::endsByName()
{
    m_programs.endsByName();
}

void TestPlatform::longNameNotTruncated()
{
    m_programs.longNameNotTruncated();
}

void TestPlatform::killTaskWithoutProcess()
{
    QCOMPARE(KillTask(m_programs.stem() + QStringLiteral("_nenhum.exe"), platform::systemProcesses()), 0);
    QVERIFY(!platform::systemProcesses().terminate(0));
}

void TestPlatform::launcherOpensBeside()
{
    // The system asks for "renovex.exe" in lower case; the file beside the executable is "Renovex.exe".
    // One fixed name, replaced at each run: Wine may hold the file of an ended process for a while.
    const QString name = QStringLiteral("rzt_Lancado.exe");
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(name);
    QFile::remove(beside);
    QVERIFY(QFile::copy(namedprograms::sleeper(), beside));
    QString error;
    QVERIFY(platform::systemLauncher().openBesideExecutable(name.toLower(), error));
    QTRY_VERIFY(NamedPrograms::listed(name) || NamedPrograms::listed(name.toLower()));
    QVERIFY(KillTask(name, platform::systemProcesses()) != 0);
    QTRY_VERIFY(!NamedPrograms::listed(name) && !NamedPrograms::listed(name.toLower()));
    QVERIFY(!platform::systemLauncher().openBesideExecutable(
        m_programs.stem() + QStringLiteral("_ausente.exe"), error));
    QCOMPARE(error, QStringLiteral("arquivo não encontrado"));
    // A file that is no program: the system's reason, whatever its language.
    const QString notAProgram = QDir(QCoreApplication::applicationDirPath())
                                    .filePath(m_programs.stem() + QStringLiteral("_falso.exe"));
    QVERIFY(writeFile(notAProgram, "isto nao e um programa"));
    error.clear();
    QVERIFY(!platform::systemLauncher().openBesideExecutable(QFileInfo(notAProgram).fileName(), error));
    QFile::remove(notAProgram);
    QVERIFY(!error.isEmpty());
}

void TestPlatform::printQueues()
{
    platform::PrintQueues &queues = platform::systemPrintQueues();
    const QStringList names = queues.names();
    const QString defaultQueue = queues.defaultName();
    QVERIFY2(defaultQueue.isEmpty() || names.contains(defaultQueue),
             qPrintable(defaultQueue + QStringLiteral(" not in ") + names.join(QStringLiteral(", "))));
    QString error;
    QVERIFY(!queues.sendRaw(m_programs.stem() + QStringLiteral("_sem_fila"), QStringLiteral("teste"),
                            "\x1b@x\f", error));
    QVERIFY(!error.isEmpty());
}

// A text-mode job through the spooler reaches the printer byte for byte: control codes, NUL, Windows-1252
// accents, form feeds. Needs a queue that keeps what it receives (RZ_PRINT_QUEUE, and RZ_PRINT_CAPTURE the
// file it writes: tests/windows/print_wine.sh sets up CUPS's raw queue for Wine); skipped without one.
void TestPlatform::rawJobReachesQueue()
{
    const QString queue = qEnvironmentVariable("RZ_PRINT_QUEUE");
    const QString capture = qEnvironmentVariable("RZ_PRINT_CAPTURE");
    if (queue.isEmpty() || capture.isEmpty())
        QSKIP(
            "no capturing queue (RZ_PRINT_QUEUE, RZ_PRINT_CAPTURE): tests/windows/print_wine.sh sets one up");
    platform::PrintQueues &queues = platform::systemPrintQueues();
    QVERIFY2(queues.names().contains(queue), qPrintable(queues.names().join(QStringLiteral(", "))));

    TextJob job;
    job.lines = 10;
    job.columns = 20;
    job.pitch = FontPitch::S12cpp;
    job.lpp = LinesPerInch::Seis;
    job.accents = AccentMode::Transliterate;
    TextPage page;
    page.texts = {{1, 1, QStringLiteral("EMPRESA"), false},
                  {2, 3, QStringLiteral("Título"), true},
                  {4, 1, QStringLiteral("Autorização nº 12"), false}};
    job.pages = {page, page};
    const QByteArray bytes = textModeBytes(job);
    QVERIFY(bytes.contains('\0'));

    QString error;
    QVERIFY2(queues.sendRaw(queue, QStringLiteral("Rodarezuror"), bytes, error), qPrintable(error));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(capture).size() >= bytes.size(), 30000);
    QCOMPARE(readAll(capture), bytes);
}

void TestPlatform::importFile()
{
    QCOMPARE(platform::professionalsImportFile(), QStringLiteral("c:\\medicos.csv"));
}

// Every entry carries its session; this process's is the current one. (Wine has a single session: the filter
// itself is shown with a table of several sessions in tst_processes.)
void TestPlatform::sessionColumn()
{
    platform::Processes &table = platform::systemProcesses();
    const QList<platform::ProcessEntry> entries = table.snapshot();
    const auto own = std::find_if(entries.cbegin(), entries.cend(), [](const platform::ProcessEntry &e) {
        return e.pid == QCoreApplication::applicationPid();
    });
    QVERIFY(own != entries.cend());
    QVERIFY(table.currentSession() >= 0);
    QCOMPARE(own->session, table.currentSession());
}

void TestPlatform::waitsForExit()
{
    qint64 pid = 0;
    m_programs.waitsForExit(pid);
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

    const QString target = m_dir.filePath(m_programs.stem() + QStringLiteral("_alvo.exe"));
    const QString oldAside = target + QStringLiteral(".antigo");
    QFile::remove(oldAside);
    QVERIFY(writeFile(target, "programa antigo"));
    QFile replacement(target + QStringLiteral(".0000abcd.novo"));
    QFile::remove(replacement.fileName());
    QVERIFY(platform::openReplacement(replacement, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QCOMPARE(replacement.write("programa novo"), qint64(13));

    const std::wstring held =
        QDir::toNativeSeparators(holdsNew ? replacement.fileName() : target).toStdWString();
    HANDLE holder = ::CreateFileW(held.c_str(), GENERIC_READ, DWORD(share), nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    QVERIFY(holder != INVALID_HANDLE_VALUE);
    std::thread release;
    if (releaseMs >= 0)
        release = std::thread([holder, releaseMs] {
            ::Sleep(DWORD(releaseMs));
            ::CloseHandle(holder);
        });

    QString error;
    const bool ok = platform::replaceFile(replacement, target, error,
                                          std::chrono::milliseconds(releaseMs >= 0 ? 10000 : 1500));
    if (release.joinable())
        release.join();
    else
        ::CloseHandle(holder);

    QCOMPARE(ok, replaced);
    QCOMPARE(readAll(target), replaced ? QByteArray("programa novo") : QByteArray("programa antigo"));
    QCOMPARE(QFile::exists(oldAside), aside);
    if (aside) {
        // Removed at a later start, once nothing holds it.
        QCOMPARE(readAll(oldAside), QByteArray("programa antigo"));
        platform::removeReplaceLeftovers(target);
        QVERIFY(!QFile::exists(oldAside));
    }
    if (replaced) {
        QVERIFY(error.isEmpty());
        QVERIFY(!QFile::exists(replacement.fileName()));
    } else {
        QVERIFY(!error.isEmpty());
        QCOMPARE(readAll(replacement.fileName()), QByteArray("programa novo"));
        QFile::remove(replacement.fileName());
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
    const QString logVariable = qEnvironmentVariable("RZ_XDG_EMAIL_LOG");
    if (logVariable.isEmpty())
        QSKIP("RZ_XDG_EMAIL_LOG is not set (run through CTest)");
    const QString logFile =
        logVariable.startsWith(QLatin1Char('/')) ? QStringLiteral("Z:") + logVariable : logVariable;
    QFile::remove(logFile);
    {
        QSettings wine(QStringLiteral("HKEY_CURRENT_USER\\Software\\Wine\\WineBrowser"),
                       QSettings::NativeFormat);
        wine.setValue(QStringLiteral("Mailers"), QStringLiteral("xdg-email"));
    }
    const QString pdf = m_dir.filePath(QStringLiteral("Relatório Autorizações.pdf"));
    QVERIFY(writeFile(pdf, "%PDF-1.4\n"));
    QString error;
    const bool accepted =
        platform::systemMailClient().compose(QStringLiteral("Relatório Autorizações"), pdf, 0, error);
    QVERIFY2(accepted, qPrintable(error));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(logFile), 15000);
    const QByteArray link = readAll(logFile).trimmed();
    QVERIFY2(link.startsWith("mailto:"), link.constData());
    // Wine writes the subject in the ANSI code page, percent-encoded.
    const QString text = QString::fromLatin1(QByteArray::fromPercentEncoding(link));
    QVERIFY2(text.contains(QStringLiteral("subject=Relatório Autorizações")), qPrintable(text));
}

QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
