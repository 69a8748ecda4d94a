/*
 * Writes a settings file into a temporary directory, loads it the way the program does at start,
 * and checks two results per row: the server address built from the settings and the alerts shown.
 * The client's services are installed only for the scope of a case, so the alert goes through
 * their real message path. A ModalWatcher records the text and window class of each shown window.
 * Cleanup sets the password addends back to their defaults, because a row's file may change that
 * global.
 */
#include "client/shell/ClientServices.h"
#include "client/shell/StartupSettings.h"
#include "common/PasswordAddends.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/ScopedServices.h"
#include "tests/support/TestFiles.h"

#include <QTemporaryDir>
#include <QTest>

// The settings file as the program reads it at start: a value that is not valid is named in one alert, with
// the default the program goes on with.
class TestStartSettings : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void badValues_data();
    void badValues();
};

void TestStartSettings::cleanup()
{
    PasswordAddends::set(PasswordAddends::defaults());
}

void TestStartSettings::badValues_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("alert"); // empty: no alert
    QTest::addColumn<QString>("address");

    // Each line of an alert begins with the file's name and a comma, so the prefix is built once
    // here.
    const QString file = QStringLiteral("Rodarezuror.ini, ");
    QTest::newRow("valid values") << "[Servidor]\nHost=10.0.0.9\nPorta=211\n"
                                  << ""
                                  << "http://10.0.0.9:211";
    QTest::newRow("port not a number") << "[Servidor]\nPorta=abc\n"
                                       << file + "[Servidor] Porta: \"abc\" não é válido; usado 540."
                                       << "http://127.0.0.1:540";
    // 70000 does not fit a TCP port, which is at most 65535; the last row shows that 0 is refused
    // as well.
    QTest::newRow("port out of range") << "[Servidor]\nPorta=70000\n"
                                       << file + "[Servidor] Porta: \"70000\" não é válido; usado 540."
                                       << "http://127.0.0.1:540";
    QTest::newRow("host with a path")
        << "[Servidor]\nHost=servidor/rz\n"
        << file + "[Servidor] Host: \"servidor/rz\" não é válido; usado 127.0.0.1."
        << "http://127.0.0.1:540";
    QTest::newRow("unknown protocol") << "[Servidor]\nProtocolo=ftp\n"
                                      << file + "[Servidor] Protocolo: \"ftp\" não é válido; usado http."
                                      << "http://127.0.0.1:540";
    // The expected default comes from ClientSettings itself, so the row follows it if it changes.
    QTest::newRow("card prefix of five digits")
        << "[Cartao]\nPrefixo=60000\n"
        << file + QStringLiteral("[Cartao] Prefixo: \"60000\" não é válido; usado %1.")
                      .arg(ClientSettings::defaultPrefix())
        << "http://127.0.0.1:540";
    QTest::newRow("password addend out of range")
        << "[Senha]\nAdendos=7,300\n"
        << file + QStringLiteral("[Senha] Adendos: \"7,300\" não é válido; usado %1.")
                      .arg(PasswordAddends::format(PasswordAddends::defaults()))
        << "http://127.0.0.1:540";
    // Both problems share one alert, one line each, joined by a newline, in the order they appear
    // in the file.
    QTest::newRow("two bad values, one alert")
        << "[Servidor]\nHost=10.0.0.9\nPorta=0\nProtocolo=tcp\n"
        << file + "[Servidor] Porta: \"0\" não é válido; usado 540.\n" + file +
               "[Servidor] Protocolo: \"tcp\" não é válido; usado http."
        << "http://10.0.0.9:540";
}

void TestStartSettings::badValues()
{
    QFETCH(QString, content);
    QFETCH(QString, alert);
    QFETCH(QString, address);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Rodarezuror.ini"));
    QVERIFY(writeFile(path, content.toUtf8()));

    ClientServices services;
    const ScopedServices scope(services);
    ModalWatcher shown;
    // Loading collects the warnings in the settings; showSettingsWarnings is what shows them, as
    // the single alert checked below.
    const ClientSettings settings = loadStartupSettings(path);
    showSettingsWarnings(settings);

    const ServerAddress server = settings.serverAddress();
    // Protocol and host fill %1 and %2 as strings, and the numeric port goes into the remaining %3
    // with a second arg call.
    QCOMPARE(QStringLiteral("%1://%2:%3").arg(server.protocol, server.host).arg(server.port), address);
    QCOMPARE(shown.texts, alert.isEmpty() ? QStringList() : QStringList{alert});
    // Each alert must come from the TFmsg_alerta window class, not from another message window.
    QCOMPARE(shown.classes, alert.isEmpty() ? QStringList() : QStringList{QStringLiteral("TFmsg_alerta")});
}

QTEST_MAIN(TestStartSettings)
#include "tst_startsettings.moc"
