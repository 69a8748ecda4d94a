/*
 * Checks that ClientSettings::load turns the text of Rodarezuror.ini into host, port, card prefix,
 * password addends, protocol and CA file, with defaults where a value is missing or bad and one
 * warning for each bad value. Each test writes its data row's text into a fresh temporary folder,
 * loads that file and compares the fields it gets back. In the values table a null content stands
 * for no file at all, so load reads from a path where nothing exists.
 */
#include "client/app/ClientSettings.h"
#include "common/PasswordAddends.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// Rodarezuror.ini read into the client's settings: values, defaults for what is missing or bad, one warning
// for each bad value.
class TestClientSettings : public QObject
{
    Q_OBJECT
private slots:
    void values_data();
    void values();
    void protocolAndCa_data();
    void protocolAndCa();
};

void TestClientSettings::values_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("cardPrefix");
    QTest::addColumn<QString>("addends");
    QTest::addColumn<int>("warnings");
    // The null QString of this row makes values() skip writing the file, so every field comes back
    // at its default with no warning.
    QTest::newRow("missing file") << QString() << "127.0.0.1" << 540 << "636019"
                                  << "7,3,11,5,13,2" << 0;
    QTest::newRow("all set")
        << "[Servidor]\nHost=10.1.2.3\nPorta=8080\n[Cartao]\nPrefixo=612345\n[Senha]\nAdendos=1,2,3\n"
        << "10.1.2.3" << 8080 << "612345"
        << "1,2,3" << 0;
    // Empty Host, Porta=99999, Prefixo=512345 and Adendos=1,x,3 are each refused and replaced by
    // their default, one warning apiece: four in all.
    QTest::newRow("invalid values give defaults")
        << "[Servidor]\nHost=\nPorta=99999\n[Cartao]\nPrefixo=512345\n[Senha]\nAdendos=1,x,3\n"
        << "127.0.0.1" << 540 << "636019"
        << "7,3,11,5,13,2" << 4;
    // Only the prefix is present and it has five digits; the absent keys take their defaults
    // silently, so the count is exactly one.
    QTest::newRow("prefix too short") << "[Cartao]\nPrefixo=61234\n"
                                      << "127.0.0.1" << 540 << "636019"
                                      << "7,3,11,5,13,2" << 1;
}

void TestClientSettings::values()
{
    QFETCH(QString, content);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, cardPrefix);
    QFETCH(QString, addends);
    QFETCH(int, warnings);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Rodarezuror.ini"));
    // An empty but non-null content still writes an empty file; only null skips writing.
    if (!content.isNull())
        QVERIFY(writeFile(path, content.toUtf8()));
    const ClientSettings settings = ClientSettings::load(path);
    QCOMPARE(settings.host, host);
    QCOMPARE(int(settings.port), port);
    QCOMPARE(settings.cardPrefix, cardPrefix);
    // The addends are compared as their formatted text, so one string covers both the values and
    // their order.
    QCOMPARE(PasswordAddends::format(settings.passwordAddends), addends);
    QCOMPARE(settings.warnings.size(), warnings);
}

void TestClientSettings::protocolAndCa_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<QString>("ca"); // relative to the settings' folder; "/..." absolute
    QTest::addColumn<int>("warnings");
    // Without a Protocolo key the protocol is http and there is no CA file, with no warning.
    QTest::newRow("default") << "[Servidor]\nHost=h\n"
                             << "http" << QString() << 0;
    // HTTPS in capitals is read as https, and without CertificadoCA the CA file stays empty.
    QTest::newRow("https, system store") << "[Servidor]\nProtocolo=HTTPS\n"
                                         << "https" << QString() << 0;
    QTest::newRow("https, CA beside the settings")
        << "[Servidor]\nProtocolo=https\nCertificadoCA=rede/ca.pem\n"
        << "https"
        << "rede/ca.pem" << 0;
    QTest::newRow("absolute CA") << "[Servidor]\nProtocolo=https\nCertificadoCA=/etc/ssl/rede.pem\n"
                                 << "https"
                                 << "/etc/ssl/rede.pem" << 0;
    // An unknown protocol falls back to http and counts as one warning.
    QTest::newRow("unknown protocol") << "[Servidor]\nProtocolo=ftp\n"
                                      << "http" << QString() << 1;
}

void TestClientSettings::protocolAndCa()
{
    QFETCH(QString, content);
    QFETCH(QString, protocol);
    QFETCH(QString, ca);
    QFETCH(int, warnings);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Rodarezuror.ini"));
    // Unlike values(), every row here has content, so the file is always written.
    QVERIFY(writeFile(path, content.toUtf8()));
    const ClientSettings settings = ClientSettings::load(path);
    QCOMPARE(settings.protocol, protocol);
    // Resolved against the settings file's folder: an absolute name stays (on its drive, on Windows).
    QCOMPARE(settings.caFile, ca.isEmpty() ? ca : QDir(dir.path()).absoluteFilePath(ca));
    QCOMPARE(settings.warnings.size(), warnings);
}

QTEST_GUILESS_MAIN(TestClientSettings)
#include "tst_clientsettings.moc"
