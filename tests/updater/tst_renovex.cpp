/*
 * Tests the updater window TForm1 and the separate update server, driving the window either
 * against a ScriptedServer inside this process or against the real server started as its own
 * process. The tests check the request bytes on the wire, the progress bar, every message box, the
 * target file on disk and the order in which fake processes are ended. init gives each test a
 * fresh temporary folder, a listening ScriptedServer, a reset fake process table and a modal
 * watcher that records each message box and confirms it with OK. cleanup deletes a form that is
 * still open and then tears the rest down. A typical test writes Config_System.ini, starts the
 * form, waits for the request, feeds a reply and waits for the form to close itself.
 */
#include "common/platform/Processes.h"
#include "tests/support/Controls.h"
#include "tests/support/FakeProcesses.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestServer.h"
#include "updater/URenovex.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <stdexcept>

namespace {

// Reads the public-key fixture and trims surrounding whitespace so the key fits on a single
// "chave=" line of the settings file.
QString testKey()
{
    return QString::fromLatin1(signingFixture(QStringLiteral("chave-teste.pub")).trimmed());
}

// Template for a refused signature: %1 takes the reason, which each signedUpdate_data row fills
// in.
const QString kRefused =
    QStringLiteral("Atualização recusada: a assinatura de \"Rodarezuror.exe\" não confere "
                   "(%1). O programa atual foi mantido.");

// One connection at a time; the test sends the reply piece by piece.
class ScriptedServer : public QTcpServer
{
public:
    // QPointer becomes null when the socket is deleted; each new connection overwrites it, so send
    // always addresses the latest connection.
    QPointer<QTcpSocket> client;
    // Bytes from every connection are appended with no separator, which is why signedRequests
    // expects "Rodarezuror.exe.sigRodarezuror.exe" after two connections.
    QByteArray request;
    // Optional shared list; init points it at m_log so "connect" entries sit in order among the
    // fake process entries.
    QStringList *log = nullptr;
    // Counts accepted connections; signedRequests uses it to tell the signature connection from
    // the program connection.
    int connections = 0;

    ScriptedServer()
    {
        // Takes the pending socket as the current client, counts it, logs it and starts collecting
        // what it sends.
        connect(this, &QTcpServer::newConnection, this, [this] {
            client = nextPendingConnection();
            ++connections;
            if (log)
                log->append(QStringLiteral("connect"));
            // Every readyRead appends whatever has arrived, so a name sent in several pieces ends
            // up whole in request.
            connect(client, &QTcpSocket::readyRead, this, [this] { request += client->readAll(); });
        });
    }

    // Call only after the updater has connected, since it writes to the current client; flush
    // pushes the bytes out at once so each piece the test sends leaves as its own write.
    void send(const QByteArray &bytes)
    {
        client->write(bytes);
        client->flush();
    }
};

// A snapshot of a message box, taken before the box is clicked away and destroyed.
struct MessageBoxSeen
{
    QString title;
    QString text;
    QMessageBox::Icon icon;
};

} // namespace

// Qt Test runs each private slot as a test function, with init before and cleanup after each one;
// each *_data slot supplies the rows for the slot of the same name.
class TestRenovex : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void window();
    void transfer_data();
    void transfer();
    void faults_data();
    void faults();
    void connectFailure();
    void lengthBeyondBar();
    void settingsFaults_data();
    void settingsFaults();
    void settingsWrittenAfterStart();
    void request_data();
    void request();
    void processEndings();
    void processFailureReported();
    void leftoversRemovedAtStart();
    void standinServer_data();
    void standinServer();
    void standinNames_data();
    void standinNames();
    void standinDropsStalledReader();
    void signedRequests();
    void signedUpdate_data();
    void signedUpdate();

private:
    // Returns the port the server process listens on; the tests treat 0 as a failed start.
    quint16 startStandin(ServerProcess &server, const QString &folder, const QStringList &extra = {});
    // extra is appended verbatim after the port line, for example a "chave=..." line.
    void writeIni(const QString &programName, quint16 port, const QString &extra = QString());
    // timeoutMs is passed to the form; faults uses 2000, which matches the "2 segundos" in its
    // expected messages.
    TForm1 *startForm(int timeoutMs = 20000);
    // Installs the watcher that answers every modal message box for the test.
    void answerBoxes();

    // Endings recorded; the log shared with the scripted server shows their order among the connections.
    FakeProcesses m_processes;
    // Empty after init; only processFailureReported sets it, to TForm1::reportFailure.
    platform::FailureReport m_reportFailure;
    // Shared by the fake processes and the scripted server, so one list shows ends, waits and
    // connections in order.
    QStringList m_log;
    // Recreated by init for every test, so each test starts with an empty folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScriptedServer> m_server;
    std::unique_ptr<ModalWatcher> m_watcher;
    QList<MessageBoxSeen> m_boxes;
    // Turns null once the form has deleted itself; the tests wait on isNull as the sign that a run
    // has ended.
    QPointer<TForm1> m_form;
};

// Linked once, because m_processes lives for the whole run; init only clears its contents.
void TestRenovex::initTestCase()
{
    m_processes.log = &m_log;
}

void TestRenovex::init()
{
    // The per-test state is reset here, because the members outlive each test.
    m_log.clear();
    m_boxes.clear();
    m_processes.ended.clear();
    // -1 matches no pid in the table, so no ending fails unless a test says so.
    m_processes.failingPid = -1;
    // Resetting to an empty reporter undoes what processFailureReported set.
    m_reportFailure = {};
    // The test's own pid is listed as "Renovex", so processEndings can check that the updater ends
    // itself last.
    const qint64 self = QCoreApplication::applicationPid();
    // Names in mixed letter case, plus names that only resemble the updater (1005 is the program
    // being updated, 1008 merely starts with "Renovex"), which must never be ended.
    m_processes.entries = {
        {1001, QStringLiteral("VORNEXA")},      {1002, QStringLiteral("vornexa")},
        {1003, QStringLiteral("prjMarvessa")},  {1004, QStringLiteral("PRJMARVESSA.EXE")},
        {1005, QStringLiteral("Rodarezuror")},  {1006, QStringLiteral("RENOVEX.EXE")},
        {1007, QStringLiteral("Renovex")},      {self, QStringLiteral("Renovex")},
        {1008, QStringLiteral("RenovexVelho")},
    };
    m_dir = std::make_unique<QTemporaryDir>();
    m_server = std::make_unique<ScriptedServer>();
    m_server->log = &m_log;
    // The system picks the port; writeIni puts it into the settings file.
    QVERIFY(m_server->listen(QHostAddress::LocalHost));
    // Installed before any form exists, so even boxes shown while the form is being built are
    // recorded and answered.
    answerBoxes();
}

void TestRenovex::cleanup()
{
    // A form is still alive only when a test failed before it closed itself.
    if (m_form)
        delete m_form;
    // The watcher goes before the server and the folder, the reverse of their creation in init.
    m_watcher.reset();
    m_server.reset();
    m_dir.reset();
}

// Every message box is recorded and confirmed with its OK button, as the user would.
void TestRenovex::answerBoxes()
{
    // The callback receives every modal widget; anything that is not a QMessageBox is left alone.
    m_watcher = std::make_unique<ModalWatcher>([this](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box)
            return;
        // Recorded first, because the click below destroys what the test wants to inspect.
        m_boxes.append({box->windowTitle(), box->text(), box->icon()});
        // Queued, so the click runs from the event loop after this callback returns and while the
        // box is executing.
        QMetaObject::invokeMethod(
            box, [box] { box->button(QMessageBox::Ok)->click(); }, Qt::QueuedConnection);
    });
}

void TestRenovex::writeIni(const QString &programName, quint16 port, const QString &extra)
{
    // CRLF line endings; for example, ("Rodarezuror.exe", 5000) yields sistema=Rodarezuror.exe and
    // porta=5000 under [Configuracao].
    const QString text =
        QStringLiteral("[Configuracao]\r\nsistema=%1\r\nservidor=127.0.0.1\r\nporta=%2\r\n%3")
            .arg(programName)
            .arg(port)
            .arg(extra);
    // A failing QVERIFY returns only from this helper, so the caller carries on regardless.
    QVERIFY(writeFile(m_dir->filePath(QStringLiteral("Config_System.ini")), text.toUtf8()));
}

TForm1 *TestRenovex::startForm(int timeoutMs)
{
    // The form gets the fake process table, the failure reporter, the folder it works in and the
    // time-out in milliseconds.
    m_form = new TForm1(m_processes, m_reportFailure, m_dir->path(), timeoutMs);
    m_form->show();
    return m_form;
}

void TestRenovex::window()
{
    writeIni(QStringLiteral("Rodarezuror.exe"), m_server->serverPort());
    TForm1 *form = startForm();
    // The controls are found by the object names the form gives them.
    auto *label = control<QLabel>(form, "Label1");
    auto *button = control<QPushButton>(form, "ATUALIZAR");
    auto *progressBar = control<QProgressBar>(form, "ProgressBar1");
    auto *timer = control<QTimer>(form, "Timer1");
    QVERIFY(label && button && progressBar && timer);
    QCOMPARE(form->windowTitle(), QStringLiteral("Renovex"));
    QCOMPARE(label->text(), QStringLiteral("Atualização On-Line"));
    QVERIFY(label->font().bold());
    // The ATUALIZAR button exists but stays hidden.
    QVERIFY(!button->isVisible());
    QCOMPARE(progressBar->minimum(), 0);
    QCOMPARE(timer->interval(), 1000);
    QVERIFY(timer->isActive());
    // The window must offer no close, minimize or maximize button and no system menu.
    const Qt::WindowFlags flags = form->windowFlags();
    QVERIFY(!(flags & (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                       Qt::WindowMaximizeButtonHint | Qt::WindowSystemMenuHint)));
    // The settings path is absolute and lies in the folder passed to the form.
    QCOMPARE(form->sCaminho_System,
             QDir(m_dir->path()).absoluteFilePath(QStringLiteral("Config_System.ini")));
    // The request goes out once, on the first tick, not before.
    QTest::qWait(500);
    // Half a tick into the 1000 ms interval, nothing has been sent yet.
    QVERIFY(m_server->request.isEmpty());
    // The request is the bare program name, with no terminator or length prefix.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->request, QByteArray("Rodarezuror.exe"), 3000);
    // The timer stops after its first tick, so the request goes out only once.
    QVERIFY(!timer->isActive());
}

// The reply cut at the given offsets; after each piece the bar shows the content bytes received so far.
void TestRenovex::transfer_data()
{
    QTest::addColumn<qint64>("contentSize");
    QTest::addColumn<QList<qint64>>("cuts");
    QTest::addColumn<QByteArray>("oldContent");

    QTest::newRow("header and content in one packet") << qint64(4000) << QList<qint64>{} << QByteArray();
    // Cuts at 3 and 8 split the header into 3 and 5 bytes; the bar stays at 0 until all 8 header
    // bytes are in.
    QTest::newRow("header split 3+5") << qint64(50) << QList<qint64>{3, 8} << QByteArray("old");
    // A cut at 12 delivers the header plus 4 content bytes (bar at 4), and a cut at 30 brings the
    // bar to 22.
    QTest::newRow("header with first content bytes") << qint64(50) << QList<qint64>{12, 30} << QByteArray();
    QList<qint64> small;
    // Cuts at 8, 45, 82 and so on up to 600 (17 in all); the loop after them sends the last 8 of
    // the 608 reply bytes.
    for (qint64 at = 8; at < 8 + 600; at += 37)
        small.append(at);
    QTest::newRow("many small pieces") << qint64(600) << small << QByteArray();
    // A 100000-byte old file replaced by 20 bytes: the result must be exactly 20 bytes, not new
    // bytes written over the start of the old ones.
    QTest::newRow("longer old file replaced by shorter")
        << qint64(20) << QList<qint64>{8} << pattern(100000, 9);
}

void TestRenovex::transfer()
{
    QFETCH(qint64, contentSize);
    QFETCH(QList<qint64>, cuts);
    QFETCH(QByteArray, oldContent);

    const QString target = m_dir->filePath(QStringLiteral("Rodarezuror.exe"));
    // Without old content the target does not exist before the update.
    if (!oldContent.isEmpty())
        QVERIFY(writeFile(target, oldContent));
    writeIni(QStringLiteral("Rodarezuror.exe"), m_server->serverPort());
    TForm1 *form = startForm();
    auto *progressBar = control<QProgressBar>(form, "ProgressBar1");
    QVERIFY(progressBar);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->request, QByteArray("Rodarezuror.exe"), 5000);

    const QByteArray content = pattern(contentSize);
    const QByteArray reply = updateHeader(contentSize) + content;
    qint64 from = 0;
    // Each cut is an absolute offset into the reply; from keeps the end of the previous piece.
    for (const qint64 to : std::as_const(cuts)) {
        m_server->send(reply.mid(from, to - from));
        from = to;
        // Let the piece arrive on its own before the next one is sent.
        QTest::qWait(20);
        // The test treats the first 8 bytes as the header, so the bar counts only bytes after
        // them: a cut at 3 gives 0, a cut at 12 gives 4.
        const qint64 held = std::max<qint64>(0, from - 8);
        // The bar's maximum is known only once the whole header, which holds the length, has
        // arrived.
        if (from >= 8)
            QTRY_COMPARE(progressBar->maximum(), int(contentSize));
        QTRY_COMPARE(progressBar->value(), int(held));
        QVERIFY(m_boxes.isEmpty());
        // The target keeps its old bytes while the transfer runs; it changes only when the file is
        // complete.
        if (!oldContent.isEmpty())
            QCOMPARE(readAll(target), oldContent);
    }
    m_server->send(reply.mid(from));

    // The form closes itself after its success box has been confirmed.
    QTRY_VERIFY(m_form.isNull());
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.at(0).text, QStringLiteral("Atualização realizada com sucesso."));
    QCOMPARE(m_boxes.at(0).title, QStringLiteral("Atençao"));
    QCOMPARE(m_boxes.at(0).icon, QMessageBox::Information);
    QCOMPARE(readAll(target), content);
    // Only the settings file and the target are left, so no temporary file survives a successful
    // update.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files),
             (QStringList{QStringLiteral("Config_System.ini"), QStringLiteral("Rodarezuror.exe")}));
    // The client closes the connection once it holds the file.
    QTRY_VERIFY(!m_server->client || m_server->client->state() != QAbstractSocket::ConnectedState);
}

// Each fault shows a message, keeps the old file and ends the window without ending any updater.
void TestRenovex::faults_data()
{
    QTest::addColumn<QByteArray>("reply");
    // When closes is true, the test drops the connection from the server side after sending the
    // reply.
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QString>("message");

    // A length of 0 is rejected as an empty file.
    QTest::newRow("length 0") << updateHeader(0) << false
                              << "Ocorreu um erro na atualização: o servidor informou um arquivo vazio para "
                                 "\"Rodarezuror.exe\". O arquivo atual foi mantido.";
    // A negative length is reported with its value.
    QTest::newRow("negative length")
        << updateHeader(-5) << false
        << "Ocorreu um erro na atualização: o servidor informou um tamanho "
           "inválido (-5) para \"Rodarezuror.exe\". O arquivo atual foi mantido.";
    // Four bytes announced but eight sent: the surplus is an error and the file is not replaced.
    QTest::newRow("more than announced") << updateHeader(4) + "abcdefgh" << false
                                         << "Ocorreu um erro na atualização: o servidor enviou mais dados do "
                                            "que os 4 bytes informados para \"Rodarezuror.exe\". O arquivo "
                                            "atual foi mantido.";
    // 3 of the 100 announced bytes, then a close: the message gives both counts.
    QTest::newRow("closed early") << updateHeader(100) + "abc" << true
                                  << "Problema de conexão. A conexão foi encerrada antes do fim do arquivo "
                                     "\"Rodarezuror.exe\" (recebidos 3 de 100 bytes). O arquivo atual foi "
                                     "mantido.";
    // A close inside the 8-byte header is reported the same way as a close with no reply at all.
    QTest::newRow("closed inside header")
        << updateHeader(100).left(3) << true
        << "Problema de conexão. O servidor de atualização encerrou a conexão "
           "sem enviar \"Rodarezuror.exe\". O arquivo atual foi mantido.";
    QTest::newRow("closed without reply")
        << QByteArray() << true
        << "Problema de conexão. O servidor de atualização encerrou a conexão "
           "sem enviar \"Rodarezuror.exe\". O arquivo atual foi mantido.";
    // No data and no close: after the form's 2000 ms time-out, the message names host and port
    // (%1).
    QTest::newRow("never answers")
        << QByteArray() << false
        << "Problema de conexão. O servidor de atualização 127.0.0.1:%1 não respondeu "
           "em 2 segundos. O arquivo atual foi mantido.";
    // A stall after 3 content bytes ends with the same time-out message as a server that never
    // answers.
    QTest::newRow("stops in the middle") << updateHeader(100) + "abc" << false
                                         << "Problema de conexão. O servidor de atualização 127.0.0.1:%1 não "
                                            "respondeu em 2 segundos. O arquivo atual foi mantido.";
}

void TestRenovex::faults()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, closes);
    QFETCH(QString, message);

    const QString target = m_dir->filePath(QStringLiteral("Rodarezuror.exe"));
    // The 3000-byte old file must come out of every fault byte for byte.
    const QByteArray old = pattern(3000, 5);
    QVERIFY(writeFile(target, old));
    writeIni(QStringLiteral("Rodarezuror.exe"), m_server->serverPort());
    startForm(2000);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->request, QByteArray("Rodarezuror.exe"), 5000);
    // An empty reply means nothing is sent at all.
    if (!reply.isEmpty())
        m_server->send(reply);
    if (closes)
        m_server->client->disconnectFromHost();

    // The 6 s wait covers the first 1000 ms tick plus the 2000 ms time-out.
    QTRY_VERIFY_WITH_TIMEOUT(m_form.isNull(), 6000);
    QCOMPARE(m_boxes.size(), 1);
    // Only the time-out messages carry %1, which is filled with the server's port.
    QCOMPARE(m_boxes.at(0).text,
             message.contains(QLatin1String("%1")) ? message.arg(m_server->serverPort()) : message);
    QCOMPARE(m_boxes.at(0).title, QStringLiteral("Atençao"));
    QCOMPARE(m_boxes.at(0).icon, QMessageBox::Critical);
    QCOMPARE(readAll(target), old);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files),
             (QStringList{QStringLiteral("Config_System.ini"), QStringLiteral("Rodarezuror.exe")}));
    // The log holds no entry naming Renovex in any case, so after a fault no updater process was
    // ended.
    QVERIFY(!m_log.join(QLatin1Char(',')).contains(QLatin1String("Renovex"), Qt::CaseInsensitive));
}

// Lengths beyond the bar's 32 bits move it in scaled units; the file is never held in memory.
void TestRenovex::lengthBeyondBar()
{
    const QString target = m_dir->filePath(QStringLiteral("Rodarezuror.exe"));
    QVERIFY(writeFile(target, "old"));
    writeIni(QStringLiteral("Rodarezuror.exe"), m_server->serverPort());
    TForm1 *form = startForm();
    auto *progressBar = control<QProgressBar>(form, "ProgressBar1");
    QVERIFY(progressBar);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->request, QByteArray("Rodarezuror.exe"), 5000);
    // 5 << 30 is 5368709120 bytes, more than the int range of QProgressBar (2147483647).
    const qint64 huge = qint64(5) << 30;
    m_server->send(updateHeader(huge) + pattern(4096));
    // Shifting by 1 still gives 2684354560, which is too large; shifting by 2 gives 1342177280,
    // which fits, so both maximum and value are in quarters.
    QTRY_COMPARE(progressBar->maximum(), int(huge >> 2));
    // 4096 bytes received show as 4096 >> 2 = 1024.
    QTRY_COMPARE(progressBar->value(), 4096 >> 2);
    // Dropping the connection here leads to the early-close message, which keeps the full 64-bit
    // count.
    m_server->client->disconnectFromHost();
    QTRY_VERIFY(m_form.isNull());
    QCOMPARE(m_boxes.size(), 1);
    QVERIFY(m_boxes.at(0).text.contains(QStringLiteral("(recebidos 4096 de 5368709120 bytes)")));
    QCOMPARE(readAll(target), QByteArray("old"));
}

void TestRenovex::connectFailure()
{
    // A port nobody listens on: the free port of a server that closed again.
    QTcpServer closed;
    // Listening and then closing frees a port that the system just handed out, so a connection to
    // it is refused.
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    const QString target = m_dir->filePath(QStringLiteral("Rodarezuror.exe"));
    QVERIFY(writeFile(target, "old"));
    writeIni(QStringLiteral("Rodarezuror.exe"), port);
    startForm();
    // A refused connection fails fast; 5 s covers the first tick with room to spare.
    QTRY_VERIFY_WITH_TIMEOUT(m_form.isNull(), 5000);
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.at(0).text,
             QStringLiteral("Problema de conexão. Não foi possível falar com o servidor de "
                            "atualização 127.0.0.1:%1 (conexão recusada). O arquivo atual "
                            "foi mantido.")
                 .arg(port));
    QCOMPARE(readAll(target), QByteArray("old"));
}

// Settings that cannot work are said at the first tick; nothing is requested.
void TestRenovex::settingsFaults_data()
{
    QTest::addColumn<QByteArray>("ini");  // "-" for no file; %1 is the server's port
    QTest::addColumn<QString>("message"); // %1 is the settings file's path

    // "-" tells settingsFaults to write no settings file at all.
    QTest::newRow("no settings file") << QByteArray("-") << "Arquivo de configuração não encontrado: %1";
    QTest::newRow("empty sistema")
        << QByteArray("[Configuracao]\nsistema=\nporta=%1\n")
        << "O arquivo a atualizar não foi informado em %1 (seção \"Configuracao\", "
           "chave \"sistema\").";
    QTest::newRow("no sistema key")
        << QByteArray("[Configuracao]\nporta=%1\n")
        << "O arquivo a atualizar não foi informado em %1 (seção \"Configuracao\", "
           "chave \"sistema\").";
    // The name climbs out of the folder through "..\", so it is rejected before any request.
    QTest::newRow("name leaves the folder")
        << QByteArray("[Configuracao]\nsistema=..\\Rodarezuror.exe\nporta=%1\n")
        << "Nome de arquivo inválido em %1: \"..\\Rodarezuror.exe\". O arquivo "
           "a atualizar deve ficar dentro da pasta do Renovex.";
    // An absolute path is rejected just like one that leaves the folder.
    QTest::newRow("absolute name")
        << QByteArray("[Configuracao]\nsistema=/tmp/x.exe\nporta=%1\n")
        << "Nome de arquivo inválido em %1: \"/tmp/x.exe\". O arquivo a atualizar deve "
           "ficar dentro da pasta do Renovex.";
    // 70000 is above the 65535 limit of a TCP port.
    QTest::newRow("invalid port") << QByteArray("[Configuracao]\nsistema=x.exe\nporta=70000\n")
                                  << "Porta do servidor de atualização inválida em %1: \"70000\".";
    // Only the start of this message is fixed; the test compares with startsWith.
    QTest::newRow("sub-folder missing") << QByteArray("[Configuracao]\nsistema=nao\\existe.exe\nporta=%1\n")
                                        << "Ocorreu o seguinte erro: não foi possível gravar o arquivo";
}

void TestRenovex::settingsFaults()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, message);
    const QString iniPath = m_dir->filePath(QStringLiteral("Config_System.ini"));
    // Every other row is written out with %1 replaced by the scripted server's port.
    if (ini != "-")
        QVERIFY(writeFile(iniPath, QString::fromUtf8(ini)
                                       .replace(QLatin1String("%1"), QString::number(m_server->serverPort()))
                                       .toUtf8()));
    startForm();
    QTRY_VERIFY_WITH_TIMEOUT(m_form.isNull(), 5000);
    QCOMPARE(m_boxes.size(), 1);
    // The expected message shows the settings path with native separators.
    message.replace(QLatin1String("%1"), QDir::toNativeSeparators(iniPath));
    // A prefix match; on failure the text actually shown is printed.
    QVERIFY2(m_boxes.at(0).text.startsWith(message), qPrintable(m_boxes.at(0).text));
    QCOMPARE(m_boxes.at(0).icon, QMessageBox::Critical);
    // No settings fault ever reaches the server.
    QVERIFY(m_server->request.isEmpty());
    // At most one entry, the settings file itself, so no folder or file was created.
    QVERIFY(QDir(m_dir->path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).size() <= 1);
}

// The settings file appears 200 ms after start, before the first 1000 ms tick, so it is read at
// the tick and not when the form is built.
void TestRenovex::settingsWrittenAfterStart()
{
    startForm();
    QTest::qWait(200);
    writeIni(QStringLiteral("Rodarezuror.exe"), m_server->serverPort());
    QTRY_COMPARE_WITH_TIMEOUT(m_server->request, QByteArray("Rodarezuror.exe"), 5000);
    m_server->send(updateHeader(3) + "abc");
    QTRY_VERIFY(m_form.isNull());
    QCOMPARE(readAll(m_dir->filePath(QStringLiteral("Rodarezuror.exe"))), QByteArray("abc"));
}

// The name goes out in Windows-1252 exactly as written; the file lands under that name in the folder.
void TestRenovex::request_data()
{
    QTest::addColumn<QString>("programName");
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<QString>("written");

    QTest::newRow("plain") << "Rodarezuror.exe" << QByteArray("Rodarezuror.exe") << "Rodarezuror.exe";
    // The backslash goes out unchanged, while the file is written under bin/ in the folder.
    QTest::newRow("sub-folder") << "bin\\Rodarezuror.exe" << QByteArray("bin\\Rodarezuror.exe")
                                << "bin/Rodarezuror.exe";
    // In Windows-1252, ç is byte E7 and ã is byte E3; the file on disk keeps the accented name.
    QTest::newRow("accents") << "Atualização.exe" << QByteArray("Atualiza\xE7\xE3o.exe") << "Atualização.exe";
}

void TestRenovex::request()
{
    QFETCH(QString, programName);
    QFETCH(QByteArray, wire);
    QFETCH(QString, written);
    // bin exists for every row, so the sub-folder row can be written.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("bin")));
    writeIni(programName, m_server->serverPort());
    startForm();
    // The comparison is on raw bytes, so a wrong encoding of the name fails here.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->request, wire, 5000);
    const QByteArray content = pattern(321);
    m_server->send(updateHeader(content.size()) + content);
    QTRY_VERIFY(m_form.isNull());
    QCOMPARE(readAll(m_dir->filePath(written)), content);
}

void TestRenovex::processEndings()
{
    writeIni(QStringLiteral("Rodarezuror.exe"), m_server->serverPort());
    startForm();
    // At creation, before the connection: every VORNEXA first, then every prjMarvessa, any letter case; then
    // each ended program is waited for, so that its file is free.
    const QStringList atCreation{QStringLiteral("end VORNEXA"),     QStringLiteral("end vornexa"),
                                 QStringLiteral("end prjMarvessa"), QStringLiteral("end PRJMARVESSA.EXE"),
                                 QStringLiteral("wait 1001"),       QStringLiteral("wait 1002"),
                                 QStringLiteral("wait 1003"),       QStringLiteral("wait 1004")};
    // An exact match: at creation nothing else happens, not even a connection, and each wait
    // follows all the ends.
    QCOMPARE(m_log, atCreation);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->request, QByteArray("Rodarezuror.exe"), 5000);
    // The very next entry after the creation steps is the connection.
    QCOMPARE(m_log.value(atCreation.size()), QStringLiteral("connect"));

    m_server->send(updateHeader(3) + "abc");
    QTRY_VERIFY(m_form.isNull());
    // After the success message: every updater in any letter case, the exact name first, this process after
    // both passes; nothing else.
    const qint64 self = QCoreApplication::applicationPid();
    // The ended list is cumulative, so it starts with the four programs ended at creation; 1007
    // (exact "Renovex") comes before 1006 ("RENOVEX.EXE"), and this process comes last.
    QCOMPARE(m_processes.ended, (QList<qint64>{1001, 1002, 1003, 1004, 1007, 1006, self}));
    // 1005 is the program being updated and is never ended.
    QVERIFY(!m_processes.ended.contains(1005));
    // 1008 only starts with "Renovex" and is not an updater name.
    QVERIFY(!m_processes.ended.contains(1008));
    QCOMPARE(m_boxes.size(), 1);
}

// The old program moved aside and unfinished new files of an earlier update go at the next start; a new file
// still being written (changed in the last minutes) and other programs' files stay.
void TestRenovex::leftoversRemovedAtStart()
{
    writeIni(QStringLiteral("Rodarezuror.exe"), m_server->serverPort());
    const QDir dir(m_dir->path());
    // Files to be removed: the plain .antigo, a hex-tagged .antigo and a .novo that is made an
    // hour old below.
    const QStringList leftovers{QStringLiteral("Rodarezuror.exe.antigo"),
                                QStringLiteral("Rodarezuror.exe.0badf00d.antigo"),
                                QStringLiteral("Rodarezuror.exe.1234abcd.novo")};
    // Files to keep: a recent .novo, another program's .antigo, the target itself and a name that
    // only starts like the target.
    const QStringList kept{QStringLiteral("Rodarezuror.exe.89abcdef.novo"),
                           QStringLiteral("Outro.exe.antigo"), QStringLiteral("Rodarezuror.exe"),
                           QStringLiteral("Rodarezuror.exe.txt")};
    for (const QString &name : leftovers + kept)
        QVERIFY(writeFile(dir.filePath(name), "x"));
    // Backdating sets the two .novo files apart by age alone; Outro.exe.antigo is backdated too,
    // to show that age does not remove another program's file.
    for (const QString &name : {leftovers.last(), QStringLiteral("Outro.exe.antigo")}) {
        QFile old(dir.filePath(name));
        // The file is opened only so its modification time can be set.
        QVERIFY(old.open(QIODevice::ReadWrite));
        QVERIFY(
            old.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    // There is no wait before the checks: the removal has already happened by the time the form
    // exists.
    startForm();
    for (const QString &name : leftovers)
        QVERIFY2(!dir.exists(name), qPrintable(name));
    for (const QString &name : kept)
        QVERIFY2(dir.exists(name), qPrintable(name));
}

void TestRenovex::processFailureReported()
{
    // With the real reporter, a failed ending shows a message box.
    m_reportFailure = &TForm1::reportFailure;
    // Ending pid 1001 fails.
    m_processes.failingPid = 1001;
    startForm();
    // The scan goes on after the failure.
    QTRY_COMPARE(m_boxes.size(), 2); // the failure, then the missing settings file
    // The failure box comes first, before the box about the missing settings file.
    QCOMPARE(m_boxes.at(0).text, QStringLiteral("Falha ao encerrar o processo !"));
    // 1003 is still ended after the failure at 1001.
    QVERIFY(m_processes.ended.contains(1003));
}

// The real stand-in server, started as its own process.
void TestRenovex::standinServer_data()
{
    QTest::addColumn<QString>("programName");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("served");

    // 3 MiB plus 17 bytes, so the last piece of the transfer is a partial one.
    QTest::newRow("large file") << "Rodarezuror.exe" << qint64(3 * 1024 * 1024 + 17) << true;
    QTest::newRow("sub-folder with accents") << "bin\\Atualização.exe" << qint64(1000) << true;
    // The server folder lacks this file, so the connection is closed with no reply and the old
    // file stays.
    QTest::newRow("name it does not hold") << "NaoExiste.exe" << qint64(0) << false;
}

void TestRenovex::standinServer()
{
    QFETCH(QString, programName);
    QFETCH(qint64, size);
    QFETCH(bool, served);

    // The folder the server process serves from; m_dir stays the updater's folder.
    QTemporaryDir servedDir;
    QVERIFY(QDir(servedDir.path()).mkdir(QStringLiteral("bin")));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("bin")));
    // Forward slashes for local file work, while the settings file keeps the backslash form.
    const QString relative = QString(programName).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QByteArray content = pattern(size, 3);
    if (served)
        QVERIFY(writeFile(servedDir.filePath(relative), content));
    // Both folders start with "old", so the success case proves a replacement and the failure case
    // proves the file was kept.
    QVERIFY(writeFile(m_dir->filePath(relative), "old"));

    ServerProcess server;
    // Port 0 means the server process failed to start.
    const quint16 port = startStandin(server, servedDir.path());
    QVERIFY(port != 0);
    writeIni(programName, port);
    startForm();
    QTRY_VERIFY_WITH_TIMEOUT(m_form.isNull(), 10000);
    // The server is stopped before the checks, so a failing check does not leave it running.
    server.stop();
    QCOMPARE(m_boxes.size(), 1);
    if (served) {
        QCOMPARE(m_boxes.at(0).text, QStringLiteral("Atualização realizada com sucesso."));
        QCOMPARE(readAll(m_dir->filePath(relative)), content);
    } else {
        QCOMPARE(m_boxes.at(0).text,
                 QStringLiteral("Problema de conexão. O servidor de atualização encerrou a "
                                "conexão sem enviar \"NaoExiste.exe\". O arquivo atual foi "
                                "mantido."));
        QCOMPARE(readAll(m_dir->filePath(relative)), QByteArray("old"));
    }
}

quint16 TestRenovex::startStandin(ServerProcess &server, const QString &folder, const QStringList &extra)
{
    return startUpdateServer(server, folder, extra);
}

// The stand-in on its own: names arrive in pieces, in Windows-1252; names that leave its folder get nothing.
void TestRenovex::standinNames_data()
{
    // Each piece is written separately with a short pause between pieces.
    QTest::addColumn<QList<QByteArray>>("pieces");
    // An empty reply means the server must close the connection without sending a byte.
    QTest::addColumn<QByteArray>("reply"); // empty: closed with no reply

    const QByteArray prog("program bytes");
    QTest::newRow("plain") << QList<QByteArray>{"prog.exe"} << updateHeader(prog.size()) + prog;
    QTest::newRow("name in two pieces")
        << QList<QByteArray>{"pr", "og.exe"} << updateHeader(prog.size()) + prog;
    QTest::newRow("sub-folder, backslash")
        << QList<QByteArray>{"bin\\Atualiza\xE7\xE3o.exe"} << updateHeader(5) + "novo!";
    // Names that leave the served folder, through "..", through backslashes or as an absolute
    // path, get no reply.
    QTest::newRow("parent") << QList<QByteArray>{"../segredo.txt"} << QByteArray();
    QTest::newRow("parent, backslash") << QList<QByteArray>{"bin\\..\\..\\segredo.txt"} << QByteArray();
    QTest::newRow("absolute") << QList<QByteArray>{"/etc/hostname"} << QByteArray();
    // A symbolic link inside the folder that points at a file outside it.
    QTest::newRow("link out of the folder") << QList<QByteArray>{"atalho.txt"} << QByteArray();
    // A folder name is not served.
    QTest::newRow("a folder") << QList<QByteArray>{"bin"} << QByteArray();
    QTest::newRow("not held") << QList<QByteArray>{"outro.exe"} << QByteArray();
}

void TestRenovex::standinNames()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QByteArray, reply);

    QTemporaryDir root;
    // The served folder is a child of root, so segredo.txt lies just outside it.
    const QString folder = root.filePath(QStringLiteral("servidor"));
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/bin")));
    QVERIFY(writeFile(folder + QStringLiteral("/prog.exe"), "program bytes"));
    QVERIFY(writeFile(folder + QStringLiteral("/bin/Atualização.exe"), "novo!"));
    QVERIFY(writeFile(root.filePath(QStringLiteral("segredo.txt")), "secret"));
    // The link target is the outside file.
    QVERIFY(
        QFile::link(root.filePath(QStringLiteral("segredo.txt")), folder + QStringLiteral("/atalho.txt")));
    // Windows makes a shortcut file, not a link the stand-in would follow.
    if (QByteArray(QTest::currentDataTag()) == "link out of the folder" &&
        !QFileInfo(folder + QStringLiteral("/atalho.txt")).isSymbolicLink())
        QSKIP("no symbolic link here");

    ServerProcess server;
    const quint16 port = startStandin(server, folder);
    QVERIFY(port != 0);
    // A raw socket stands in for the updater, to control exactly which bytes are sent and when.
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(client.waitForConnected(5000));
    for (const QByteArray &piece : std::as_const(pieces)) {
        client.write(piece);
        client.flush();
        QTest::qWait(30); // well inside the server's 100 ms pause
    }
    QByteArray got;
    QDeadlineTimer deadline(5000);
    // Reads until the server closes or 5 s pass, so a reply is collected whole even when it
    // arrives in pieces.
    while (client.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        client.waitForReadyRead(100);
        got += client.readAll();
    }
    // Picks up bytes that were buffered when the close arrived.
    got += client.readAll();
    server.stop();
    // The server closes the connection in every row, whether it replied or not.
    QCOMPARE(client.state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(got, reply);
}

// A client that asks for a large file and never reads it is dropped after the write time-out; the next
// client is served.
void TestRenovex::standinDropsStalledReader()
{
    // The test relies on the server's standard error to know when the drop happened.
    if (!ServerProcess::passesErrors())
        QSKIP("the stand-in's standard error, which says whom it dropped, does not reach this test here");
    QTemporaryDir folder;
    QFile large(folder.filePath(QStringLiteral("grande.exe")));
    QVERIFY(large.open(QIODevice::WriteOnly));
    // 256 MiB, far beyond what the socket buffers of both sides can hold.
    QVERIFY(large.resize(256 * 1024 * 1024)); // sparse: far more than both sockets' buffers hold
    large.close();
    QVERIFY(writeFile(folder.filePath(QStringLiteral("prog.exe")), "program bytes"));

    ServerProcess server;
    // Write time-out of 1, so the stalled reader is dropped quickly.
    const quint16 port =
        startStandin(server, folder.path(), {QStringLiteral("--write-timeout"), QStringLiteral("1")});
    QVERIFY(port != 0);
    QTcpSocket stalled;
    stalled.setReadBufferSize(1); // reads nothing more: the kernel's buffers fill and the server stalls
    stalled.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(stalled.waitForConnected(5000));
    // Asks for the large file and then never reads it.
    stalled.write("grande.exe");
    stalled.flush();

    QByteArray log;
    QDeadlineTimer deadline(20000);
    // Polls standard error in 100 ms slices until the drop message or 20 s.
    while (!log.contains("stopped reading") && !deadline.hasExpired()) {
        log += server.readErrors(100);
    }
    QVERIFY2(log.contains("dropped a client that stopped reading"), log.constData());

    // A second client after the drop must be served in full, so the stalled one did not block the
    // server.
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(client.waitForConnected(5000));
    client.write("prog.exe");
    client.flush();
    QByteArray got;
    QDeadlineTimer replyDeadline(5000);
    while (client.state() == QAbstractSocket::ConnectedState && !replyDeadline.hasExpired()) {
        client.waitForReadyRead(100);
        got += client.readAll();
    }
    got += client.readAll();
    server.stop();
    // 13 is the length of "program bytes".
    QCOMPARE(got, updateHeader(13) + "program bytes");
}

// With "chave", the signature is asked for first on a connection of its own, then the program file on
// another, with the same request bytes as without a key.
void TestRenovex::signedRequests()
{
    const QByteArray program = signingFixture(QStringLiteral("programa.bin"));
    const QByteArray signature = signingFixture(QStringLiteral("programa.bin.sig"));
    const QString target = m_dir->filePath(QStringLiteral("Rodarezuror.exe"));
    QVERIFY(writeFile(target, "old"));
    // Spaces around '=' in the key line still work.
    writeIni(QStringLiteral("Rodarezuror.exe"), m_server->serverPort(),
             QStringLiteral("chave = %1\r\n").arg(testKey()));
    startForm();
    // The signature file is requested first, as the program name plus ".sig".
    QTRY_COMPARE_WITH_TIMEOUT(m_server->request, QByteArray("Rodarezuror.exe.sig"), 5000);
    // At this point only the signature connection exists.
    QCOMPARE(m_server->connections, 1);
    // Kept separately, because the next connection replaces m_server->client.
    QPointer<QTcpSocket> first = m_server->client;
    m_server->send(updateHeader(signature.size()) + signature);
    // The updater closes the signature's connection once it holds the signature.
    QTRY_VERIFY(!first || first->state() != QAbstractSocket::ConnectedState);
    // The program file is fetched on a second connection.
    QTRY_COMPARE(m_server->connections, 2);
    // request accumulates across both connections, so the two names appear back to back.
    QTRY_COMPARE(m_server->request, QByteArray("Rodarezuror.exe.sigRodarezuror.exe"));
    // Holding only the signature does not touch the target.
    QCOMPARE(readAll(target), QByteArray("old"));
    m_server->send(updateHeader(program.size()) + program);
    QTRY_VERIFY(m_form.isNull());
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.at(0).text, QStringLiteral("Atualização realizada com sucesso."));
    QCOMPARE(readAll(target), program);
}

// The real window against the stand-in server, whose folder holds the program file and maybe NAME.sig. Only a
// valid signature by the configured key puts the file in place; otherwise the message says the update was
// refused, and the old file stays byte for byte with no temporary file.
void TestRenovex::signedUpdate_data()
{
    // The value written as "chave=" in the settings file.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("served"); // the server's program file
    QTest::addColumn<QByteArray>("sig");    // the server's Rodarezuror.exe.sig; "-" for none
    QTest::addColumn<QString>("message");   // %1: the settings file's path

    const QByteArray program = signingFixture(QStringLiteral("programa.bin"));
    const QByteArray good = signingFixture(QStringLiteral("programa.bin.sig"));
    QByteArray changed = program;
    // XOR with 0x20 flips one bit of the first byte, so the served file no longer matches the good
    // signature.
    changed[0] = static_cast<char>(changed.at(0) ^ 0x20);
    const QString notThisFileOrKey =
        QStringLiteral("ela não é deste arquivo ou não foi feita pela chave configurada");

    QTest::newRow("good signature") << testKey() << program << good
                                    << QStringLiteral("Atualização realizada com sucesso.");
    QTest::newRow("file changed after signing")
        << testKey() << changed << good << kRefused.arg(notThisFileOrKey);
    QTest::newRow("signature of another file")
        << testKey() << program << signingFixture(QStringLiteral("outro-arquivo.sig"))
        << kRefused.arg(notThisFileOrKey);
    QTest::newRow("signed by another key")
        << testKey() << program << signingFixture(QStringLiteral("programa.bin.outra-chave.sig"))
        << kRefused.arg(notThisFileOrKey);
    // The first 50 bytes of a valid signature.
    QTest::newRow("truncated signature")
        << testKey() << program << good.left(50) << kRefused.arg(notThisFileOrKey);
    // An empty .sig file on the server, which sends a length of 0.
    QTest::newRow("empty signature") << testKey() << program << QByteArray()
                                     << kRefused.arg(QStringLiteral("a assinatura veio vazia"));
    // "-" means no .sig file exists on the server.
    QTest::newRow("no .sig on the server")
        << testKey() << program << QByteArray("-")
        << kRefused.arg(QStringLiteral("o servidor não enviou \"Rodarezuror.exe.sig\""));
    // 4096 bytes, larger than any signature the updater accepts.
    QTest::newRow(".sig larger than any signature")
        << testKey() << program << QByteArray(4096, 'x')
        << kRefused.arg(QStringLiteral("tamanho de assinatura inválido: 4096 bytes"));
    // A key value the updater must reject; %1 in the expected text is the settings file's path.
    QTest::newRow("chave malformed")
        << QStringLiteral("MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAE") << program << good
        << QStringLiteral("Chave de verificação das atualizações inválida em %1: o valor de \"chave\" não é "
                          "uma chave pública P-256 em base64. Nada foi atualizado.");
}

void TestRenovex::signedUpdate()
{
    QFETCH(QString, key);
    QFETCH(QByteArray, served);
    QFETCH(QByteArray, sig);
    QFETCH(QString, message);

    QTemporaryDir folder;
    QVERIFY(writeFile(folder.filePath(QStringLiteral("Rodarezuror.exe")), served));
    // The .sig file is written for every row except "-".
    if (sig != "-")
        QVERIFY(writeFile(folder.filePath(QStringLiteral("Rodarezuror.exe.sig")), sig));
    const QString target = m_dir->filePath(QStringLiteral("Rodarezuror.exe"));
    // A distinct 5000-byte old file, so it cannot be mistaken for the served bytes.
    const QByteArray old = pattern(5000, 4);
    QVERIFY(writeFile(target, old));

    ServerProcess server;
    const quint16 port = startStandin(server, folder.path());
    QVERIFY(port != 0);
    writeIni(QStringLiteral("Rodarezuror.exe"), port, QStringLiteral("chave=%1\r\n").arg(key));
    startForm();
    QTRY_VERIFY_WITH_TIMEOUT(m_form.isNull(), 10000);
    server.stop();
    // Collected after the stop, so all of the server's standard error is in.
    const QByteArray log = server.readErrors();

    // Only the success message means the target should now hold the served bytes.
    const bool replaced = message == QStringLiteral("Atualização realizada com sucesso.");
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.at(0).text,
             message.contains(QLatin1String("%1"))
                 ? message.arg(QDir::toNativeSeparators(m_dir->filePath(QStringLiteral("Config_System.ini"))))
                 : message);
    // Information icon on success, Critical on any refusal.
    QCOMPARE(m_boxes.at(0).icon, replaced ? QMessageBox::Information : QMessageBox::Critical);
    QCOMPARE(readAll(target), replaced ? served : old);
    // Only the settings file and the target remain, whatever the outcome.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files),
             (QStringList{QStringLiteral("Config_System.ini"), QStringLiteral("Rodarezuror.exe")}));
    // A malformed key fetches nothing; any other refusal is found before or after the program file moved,
    // and never ends the updaters.
    if (message.startsWith(QStringLiteral("Chave")) && ServerProcess::passesErrors())
        QVERIFY2(!log.contains("serving") && !log.contains("refused"), log.constData());
    // A refusal ends no updater process.
    if (!replaced)
        QVERIFY(!m_log.join(QLatin1Char(',')).contains(QLatin1String("Renovex"), Qt::CaseInsensitive));
}

// Creates the application object and runs every test slot; the .moc include is needed because
// TestRenovex declares Q_OBJECT in this .cpp file.
QTEST_MAIN(TestRenovex)
#include "tst_renovex.moc"
