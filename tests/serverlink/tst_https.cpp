#include "client/serverlink/RestConnection.h"
#include "client/serverlink/UCC.h"
#include "tests/support/LoopbackHttp.h"
#include "wireformat/ServerError.h"

#include <QDir>
#include <QProcess>
#include <QSslKey>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The TLS configuration of a loopback server with that certificate and key.
QSslConfiguration configuracaoTls(const QString &certificado, const QString &chave)
{
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setLocalCertificateChain(QSslCertificate::fromPath(certificado));
    QFile f(chave);
    if (f.open(QIODevice::ReadOnly))
        conf.setPrivateKey(QSslKey(&f, QSsl::Ec));
    conf.setPeerVerifyMode(QSslSocket::VerifyNone);
    return conf;
}
} // namespace

// The connection over https: the server's certificate checked against the system's store or the CA file of
// the settings, a clear message when it fails, the same request bytes inside.
class TstHttps : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void verification_data();
    void verification();
    void httpsAgainstServerWithoutTls();

private:
    QString arquivo(const QString &nome) const { return m_dir.filePath(nome); }
    QTemporaryDir m_dir;
};

void TstHttps::initTestCase()
{
    QVERIFY(QSslSocket::supportsSsl());
    const QString script = QStringLiteral(RZ_SOURCE_DIR "/scripts/demo-cert");
    auto gera = [&](const QStringList &args) {
        QProcess p;
        p.start(QStringLiteral("bash"), QStringList{script} + args);
        return p.waitForFinished(60000) && p.exitCode() == 0;
    };
    QVERIFY(gera({arquivo(QStringLiteral("rede"))}));
    QVERIFY(gera(
        {arquivo(QStringLiteral("rede")), QStringLiteral("outronome"), QStringLiteral("outro.exemplo")}));
    QVERIFY(gera({arquivo(QStringLiteral("alheia"))}));
}

void TstHttps::verification_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("ca");          // CA file under the temporary folder; empty: the system's store
    QTest::addColumn<QString>("certificado"); // the server's certificate and key, without extension
    QTest::addColumn<QString>("erro");        // empty: the call succeeds
    const QString falso = QStringLiteral("O certificado do servidor");
    QTest::newRow("network CA, address") << "127.0.0.1"
                                         << "rede/ca.pem"
                                         << "rede/servidor" << QString();
    QTest::newRow("network CA, name") << "localhost"
                                      << "rede/ca.pem"
                                      << "rede/servidor" << QString();
    QTest::newRow("system store does not know the CA")
        << "127.0.0.1" << QString() << "rede/servidor" << falso;
    QTest::newRow("another CA") << "127.0.0.1"
                                << "alheia/ca.pem"
                                << "rede/servidor" << falso;
    QTest::newRow("certificate for another name") << "127.0.0.1"
                                                  << "rede/ca.pem"
                                                  << "rede/outronome" << falso;
    QTest::newRow("CA file missing") << "127.0.0.1"
                                     << "nao-existe.pem"
                                     << "rede/servidor"
                                     << "não existe ou não contém certificados";
}

void TstHttps::verification()
{
    QFETCH(QString, host);
    QFETCH(QString, ca);
    QFETCH(QString, certificado);
    QFETCH(QString, erro);
    // Answers every request with Versao's reply.
    LoopbackHttp servidor(configuracaoTls(arquivo(certificado + QStringLiteral(".pem")),
                                          arquivo(certificado + QStringLiteral(".key"))));
    const QByteArray corpo = R"({"result":["2.0.3"]})";
    servidor.replyRaw("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                      QByteArray::number(corpo.size()) + "\r\nConnection: close\r\n\r\n" + corpo);
    TDSRestConnection conexao;
    conexao.Protocol = QStringLiteral("https");
    conexao.Host = host;
    conexao.Port = servidor.port();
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
            QVERIFY2(e.message().contains(host + QLatin1Char(':') + QString::number(servidor.port())),
                     qPrintable(e.message()));
    }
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
