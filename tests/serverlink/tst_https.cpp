#include "client/serverlink/RestConnection.h"
#include "client/serverlink/UCC.h"
#include "tests/support/LoopbackHttp.h"
#include "tests/support/ServerPlatform.h"
#include "wireformat/ServerError.h"

#include <QDir>
#include <QFileInfo>
#include <QSslError>
#include <QSslSocket>
#include <QTest>

// The connection over https: the server's certificate checked against the system's store or the CA file of
// the settings, a clear message when it fails, the same request bytes inside. The TLS server is the stand-in
// relay in front of a plain loopback server, a program of its own: the client's TLS is all this process does.
class TestHttps : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void verification_data();
    void verification();
    void systemStoreTrustsCa_data();
    void systemStoreTrustsCa();
    void httpsAgainstServerWithoutTls();

private:
    // A file of the certificates the test run made (RZ_HTTPS_CERTS: rede/ with the network's CA and two
    // server certificates, alheia/ with another CA).
    QString certificateFile(const QString &name) const { return m_certificates.filePath(name); }
    QDir m_certificates;

    // Starts the TLS relay with that certificate and key (without extension) in front of target; its port, 0
    // with the reason in error.
    quint16 startRelay(ServerProcess &relay, quint16 target, const QString &certificate, QString &error) const
    {
        return relay.start(
            QDir(qEnvironmentVariable("RZ_BIN_DIR")).filePath(QStringLiteral("standin-tlsrelay")),
            {QStringLiteral("--to"), QString::number(target), QStringLiteral("--cert"),
             serverPath(certificateFile(certificate + QStringLiteral(".pem"))), QStringLiteral("--key"),
             serverPath(certificateFile(certificate + QStringLiteral(".key")))},
            error);
    }
    // Answers every request with Versao's reply.
    static void answerVersion(LoopbackHttp &server)
    {
        const QByteArray body = R"({"result":["2.0.3"]})";
        server.replyRaw("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                        QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    }
};

void TestHttps::initTestCase()
{
    QVERIFY(QSslSocket::supportsSsl());
    const QString folder = qEnvironmentVariable("RZ_HTTPS_CERTS");
    QVERIFY2(!folder.isEmpty(), "RZ_HTTPS_CERTS names no folder (run through ctest)");
    m_certificates.setPath(folder);
    for (const char *name : {"rede/ca.pem", "rede/servidor.pem", "rede/outronome.pem", "alheia/ca.pem"})
        QVERIFY2(QFileInfo::exists(certificateFile(QString::fromLatin1(name))), name);
}

void TestHttps::verification_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("ca"); // CA file under the certificates' folder; empty: the system's store
    QTest::addColumn<QString>("certificate"); // the server's certificate and key, without extension
    QTest::addColumn<QString>("error");       // empty: the call succeeds
    // The reason the message must also give; NoError: the TLS library's own wording for it differs.
    QTest::addColumn<QSslError::SslError>("reason");
    const QString untrusted = QStringLiteral("O certificado do servidor");
    QTest::newRow("network CA, address") << "127.0.0.1"
                                         << "rede/ca.pem"
                                         << "rede/servidor" << QString() << QSslError::NoError;
    QTest::newRow("network CA, name") << "localhost"
                                      << "rede/ca.pem"
                                      << "rede/servidor" << QString() << QSslError::NoError;
    QTest::newRow("system store does not know the CA")
        << "127.0.0.1" << QString() << "rede/servidor" << untrusted << QSslError::NoError;
    QTest::newRow("another CA") << "127.0.0.1"
                                << "alheia/ca.pem"
                                << "rede/servidor" << untrusted << QSslError::NoError;
    QTest::newRow("certificate for another name")
        << "127.0.0.1"
        << "rede/ca.pem"
        << "rede/outronome" << untrusted << QSslError::HostNameMismatch;
    QTest::newRow("CA file missing") << "127.0.0.1"
                                     << "nao-existe.pem"
                                     << "rede/servidor"
                                     << "não existe ou não contém certificados" << QSslError::NoError;
}

void TestHttps::verification()
{
    QFETCH(QString, host);
    QFETCH(QString, ca);
    QFETCH(QString, certificate);
    QFETCH(QString, error);
    QFETCH(QSslError::SslError, reason);
    // Qt's Schannel back end hands the CA file's certificates to PFXImportCertStore as a PKCS#12 without a
    // key; Wine's refuses one ("GnuTLS error: The requested data were not available."), so under Wine no CA
    // of the settings is ever trusted. Windows' own takes it.
    if (error.isEmpty() && !ca.isEmpty() && runsUnderWine())
        QSKIP("Wine's PFXImportCertStore refuses the CA file's certificates without a key: the network's CA "
              "cannot be trusted under Wine");
    LoopbackHttp server;
    answerVersion(server);
    ServerProcess relay;
    QString failure;
    const quint16 port = startRelay(relay, server.port(), certificate, failure);
    QVERIFY2(port != 0, qPrintable(failure));
    TDSRestConnection connection;
    connection.Protocol = QStringLiteral("https");
    connection.Host = host;
    connection.Port = port;
    connection.CaFile = ca.isEmpty() ? QString() : certificateFile(ca);
    connection.ConnectTimeout = connection.ReadTimeout = 10000;
    TSMClient proxy(&connection, true);
    try {
        const QString version = proxy.Versao();
        QVERIFY2(error.isEmpty(), "the call should have failed");
        QCOMPARE(version, QStringLiteral("2.0.3"));
        // Inside TLS the request is byte for byte the plain one.
        QCOMPARE(server.requests.size(), 1);
        QCOMPARE(server.requests.first().raw,
                 connection.requestBytes("GET", "TSM/Versao/", "application/JSON", nullptr));
    } catch (const ServerError &e) {
        QVERIFY2(!error.isEmpty(), qPrintable(e.message()));
        QVERIFY2(e.message().contains(error), qPrintable(e.message()));
        // Nothing crossed a connection that failed its check.
        QVERIFY(server.requests.isEmpty());
        if (error.startsWith(QLatin1String("O certificado")))
            QVERIFY2(e.message().contains(host + QLatin1Char(':') + QString::number(port)),
                     qPrintable(e.message()));
        if (reason != QSslError::NoError)
            QVERIFY2(e.message().contains(QSslError(reason).errorString()), qPrintable(e.message()));
    }
}

void TestHttps::systemStoreTrustsCa_data()
{
    QTest::addColumn<QString>("ca");    // CA file under the certificates' folder; empty: the system's store
    QTest::addColumn<QString>("error"); // empty: the call succeeds
    QTest::newRow("no CA file") << QString() << QString();
    QTest::newRow("CA file of another CA") << "alheia/ca.pem"
                                           << "O certificado do servidor";
}

// The network's CA among the account's trusted roots: without CertificadoCA it is taken and the request
// crosses unchanged; with CertificadoCA naming another CA the system's roots must not count. Adding a root
// needs Wine (Windows asks the user, Linux needs root), and Wine's chain engine reads the roots once per
// process, so these rows run alone: the CTest entry tst_https_systemroot sets RZ_HTTPS_SYSTEM_ROOT.
void TestHttps::systemStoreTrustsCa()
{
    QFETCH(QString, ca);
    QFETCH(QString, error);
    if (qEnvironmentVariable("RZ_HTTPS_SYSTEM_ROOT") != QLatin1String("1"))
        QSKIP("runs alone, as tst_https_systemroot");
    ScopedSystemRoot root(certificateFile(QStringLiteral("rede/ca.pem")));
    if (!root.added())
        QSKIP(qPrintable(QStringLiteral("no root added: ") + root.error));
    LoopbackHttp server;
    answerVersion(server);
    ServerProcess relay;
    QString failure;
    const quint16 port = startRelay(relay, server.port(), QStringLiteral("rede/servidor"), failure);
    QVERIFY2(port != 0, qPrintable(failure));
    TDSRestConnection connection;
    connection.Protocol = QStringLiteral("https");
    connection.Host = QStringLiteral("localhost");
    connection.Port = port;
    connection.CaFile = ca.isEmpty() ? QString() : certificateFile(ca);
    connection.ConnectTimeout = connection.ReadTimeout = 10000;
    TSMClient proxy(&connection, true);
    QString failed;
    try {
        QCOMPARE(proxy.Versao(), QStringLiteral("2.0.3"));
    } catch (const ServerError &e) {
        failed = e.message();
    }
    if (error.isEmpty()) {
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        QCOMPARE(server.requests.size(), 1);
        QCOMPARE(server.requests.first().raw,
                 connection.requestBytes("GET", "TSM/Versao/", "application/JSON", nullptr));
        return;
    }
    // Qt 6.4's Schannel back end takes a chain ending in a root the system trusts even with the CA list set;
    // the client itself refuses it.
    QVERIFY2(failed.contains(error), "a certificate the CA file's CA did not sign was taken");
    // Nothing crossed the refused connection.
    QVERIFY(server.requests.isEmpty());
}

void TestHttps::httpsAgainstServerWithoutTls()
{
    LoopbackHttp server;
    server.reply(200, R"({"result":["2.0.3"]})");
    TDSRestConnection connection;
    connection.Protocol = QStringLiteral("https");
    connection.Port = server.port();
    connection.CaFile = certificateFile(QStringLiteral("rede/ca.pem"));
    connection.ConnectTimeout = connection.ReadTimeout = 5000;
    TSMClient proxy(&connection, true);
    try {
        proxy.Versao();
        QFAIL("a plain server cannot pass as a TLS one");
    } catch (const ServerError &e) {
        QVERIFY2(!e.message().isEmpty(), "no message");
    }
}

QTEST_GUILESS_MAIN(TestHttps)
#include "tst_https.moc"
