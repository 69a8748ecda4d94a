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
class TstHttps : public QObject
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
    QString arquivo(const QString &nome) const { return m_certificados.filePath(nome); }
    QDir m_certificados;

    // Starts the TLS relay with that certificate and key (without extension) in front of target; its port, 0
    // with the reason in error.
    quint16 startRelay(ServerProcess &relay, quint16 target, const QString &certificado, QString &error) const
    {
        return relay.start(
            QDir(qEnvironmentVariable("RZ_BIN_DIR")).filePath(QStringLiteral("standin-tlsrelay")),
            {QStringLiteral("--to"), QString::number(target), QStringLiteral("--cert"),
             serverPath(arquivo(certificado + QStringLiteral(".pem"))), QStringLiteral("--key"),
             serverPath(arquivo(certificado + QStringLiteral(".key")))},
            error);
    }
    // Answers every request with Versao's reply.
    static void answerVersao(LoopbackHttp &servidor)
    {
        const QByteArray corpo = R"({"result":["2.0.3"]})";
        servidor.replyRaw("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                          QByteArray::number(corpo.size()) + "\r\nConnection: close\r\n\r\n" + corpo);
    }
};

void TstHttps::initTestCase()
{
    QVERIFY(QSslSocket::supportsSsl());
    const QString pasta = qEnvironmentVariable("RZ_HTTPS_CERTS");
    QVERIFY2(!pasta.isEmpty(), "RZ_HTTPS_CERTS names no folder (run through ctest)");
    m_certificados.setPath(pasta);
    for (const char *nome : {"rede/ca.pem", "rede/servidor.pem", "rede/outronome.pem", "alheia/ca.pem"})
        QVERIFY2(QFileInfo::exists(arquivo(QString::fromLatin1(nome))), nome);
}

void TstHttps::verification_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("ca"); // CA file under the certificates' folder; empty: the system's store
    QTest::addColumn<QString>("certificado"); // the server's certificate and key, without extension
    QTest::addColumn<QString>("erro");        // empty: the call succeeds
    // The reason the message must also give; NoError: the TLS library's own wording for it differs.
    QTest::addColumn<QSslError::SslError>("motivo");
    const QString falso = QStringLiteral("O certificado do servidor");
    QTest::newRow("network CA, address") << "127.0.0.1"
                                         << "rede/ca.pem"
                                         << "rede/servidor" << QString() << QSslError::NoError;
    QTest::newRow("network CA, name") << "localhost"
                                      << "rede/ca.pem"
                                      << "rede/servidor" << QString() << QSslError::NoError;
    QTest::newRow("system store does not know the CA")
        << "127.0.0.1" << QString() << "rede/servidor" << falso << QSslError::NoError;
    QTest::newRow("another CA") << "127.0.0.1"
                                << "alheia/ca.pem"
                                << "rede/servidor" << falso << QSslError::NoError;
    QTest::newRow("certificate for another name") << "127.0.0.1"
                                                  << "rede/ca.pem"
                                                  << "rede/outronome" << falso << QSslError::HostNameMismatch;
    QTest::newRow("CA file missing") << "127.0.0.1"
                                     << "nao-existe.pem"
                                     << "rede/servidor"
                                     << "não existe ou não contém certificados" << QSslError::NoError;
}

void TstHttps::verification()
{
    QFETCH(QString, host);
    QFETCH(QString, ca);
    QFETCH(QString, certificado);
    QFETCH(QString, erro);
    QFETCH(QSslError::SslError, motivo);
    // Qt's Schannel back end hands the CA file's certificates to PFXImportCertStore as a PKCS#12 without a
    // key; Wine's refuses one ("GnuTLS error: The requested data were not available."), so under Wine no CA
    // of the settings is ever trusted. Windows' own takes it.
    if (erro.isEmpty() && !ca.isEmpty() && runsUnderWine())
        QSKIP("Wine's PFXImportCertStore refuses the CA file's certificates without a key: the network's CA "
              "cannot be trusted under Wine");
    LoopbackHttp servidor;
    answerVersao(servidor);
    ServerProcess relay;
    QString falha;
    const quint16 porta = startRelay(relay, servidor.port(), certificado, falha);
    QVERIFY2(porta != 0, qPrintable(falha));
    TDSRestConnection conexao;
    conexao.Protocol = QStringLiteral("https");
    conexao.Host = host;
    conexao.Port = porta;
    conexao.CaFile = ca.isEmpty() ? QString() : arquivo(ca);
    conexao.ConnectTimeout = conexao.ReadTimeout = 10000;
    TSMClient proxy(&conexao, true);
    try {
        const QString versao = proxy.Versao();
        QVERIFY2(erro.isEmpty(), "the call should have failed");
        QCOMPARE(versao, QStringLiteral("2.0.3"));
        // Inside TLS the request is byte for byte the plain one.
        QCOMPARE(servidor.requests.size(), 1);
        QCOMPARE(servidor.requests.first().raw,
                 conexao.requestBytes("GET", "TSM/Versao/", "application/JSON", nullptr));
    } catch (const ServerError &e) {
        QVERIFY2(!erro.isEmpty(), qPrintable(e.message()));
        QVERIFY2(e.message().contains(erro), qPrintable(e.message()));
        // Nothing crossed a connection that failed its check.
        QVERIFY(servidor.requests.isEmpty());
        if (erro.startsWith(QLatin1String("O certificado")))
            QVERIFY2(e.message().contains(host + QLatin1Char(':') + QString::number(porta)),
                     qPrintable(e.message()));
        if (motivo != QSslError::NoError)
            QVERIFY2(e.message().contains(QSslError(motivo).errorString()), qPrintable(e.message()));
    }
}

void TstHttps::systemStoreTrustsCa_data()
{
    QTest::addColumn<QString>("ca");   // CA file under the certificates' folder; empty: the system's store
    QTest::addColumn<QString>("erro"); // empty: the call succeeds
    QTest::newRow("no CA file") << QString() << QString();
    QTest::newRow("CA file of another CA") << "alheia/ca.pem"
                                           << "O certificado do servidor";
}

// The network's CA among the account's trusted roots: without CertificadoCA it is taken and the request
// crosses unchanged; with CertificadoCA naming another CA the system's roots must not count. Adding a root
// needs Wine (Windows asks the user, Linux needs root), and Wine's chain engine reads the roots once per
// process, so these rows run alone: the CTest entry tst_https_systemroot sets RZ_HTTPS_SYSTEM_ROOT.
void TstHttps::systemStoreTrustsCa()
{
    QFETCH(QString, ca);
    QFETCH(QString, erro);
    if (qEnvironmentVariable("RZ_HTTPS_SYSTEM_ROOT") != QLatin1String("1"))
        QSKIP("runs alone, as tst_https_systemroot");
    ScopedSystemRoot raiz(arquivo(QStringLiteral("rede/ca.pem")));
    if (!raiz.added())
        QSKIP(qPrintable(QStringLiteral("no root added: ") + raiz.error));
    LoopbackHttp servidor;
    answerVersao(servidor);
    ServerProcess relay;
    QString falha;
    const quint16 porta = startRelay(relay, servidor.port(), QStringLiteral("rede/servidor"), falha);
    QVERIFY2(porta != 0, qPrintable(falha));
    TDSRestConnection conexao;
    conexao.Protocol = QStringLiteral("https");
    conexao.Host = QStringLiteral("localhost");
    conexao.Port = porta;
    conexao.CaFile = ca.isEmpty() ? QString() : arquivo(ca);
    conexao.ConnectTimeout = conexao.ReadTimeout = 10000;
    TSMClient proxy(&conexao, true);
    QString falhou;
    try {
        QCOMPARE(proxy.Versao(), QStringLiteral("2.0.3"));
    } catch (const ServerError &e) {
        falhou = e.message();
    }
    if (erro.isEmpty()) {
        QVERIFY2(falhou.isEmpty(), qPrintable(falhou));
        QCOMPARE(servidor.requests.size(), 1);
        QCOMPARE(servidor.requests.first().raw,
                 conexao.requestBytes("GET", "TSM/Versao/", "application/JSON", nullptr));
        return;
    }
    // Qt 6.4's Schannel back end takes a chain ending in a root the system trusts even with the CA list set;
    // the client itself refuses it.
    QVERIFY2(falhou.contains(erro), "a certificate the CA file's CA did not sign was taken");
    // Nothing crossed the refused connection.
    QVERIFY(servidor.requests.isEmpty());
}

void TstHttps::httpsAgainstServerWithoutTls()
{
    LoopbackHttp servidor;
    servidor.reply(200, R"({"result":["2.0.3"]})");
    TDSRestConnection conexao;
    conexao.Protocol = QStringLiteral("https");
    conexao.Port = servidor.port();
    conexao.CaFile = arquivo(QStringLiteral("rede/ca.pem"));
    conexao.ConnectTimeout = conexao.ReadTimeout = 5000;
    TSMClient proxy(&conexao, true);
    try {
        proxy.Versao();
        QFAIL("a plain server cannot pass as a TLS one");
    } catch (const ServerError &e) {
        QVERIFY2(!e.message().isEmpty(), "no message");
    }
}

QTEST_GUILESS_MAIN(TstHttps)
#include "tst_https.moc"
