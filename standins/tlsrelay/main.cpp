// Stand-in TLS front: accepts TLS with a certificate and key on loopback and relays each connection's plain
// bytes to a TCP port on loopback, both ways.
#include "standins/PortFile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpSocket>

#include <cstdio>

namespace {
// The key of a PEM file, EC or RSA.
QSslKey readKey(const QString &path)
{
    // A file that cannot be opened gives a null key, and main reports it the same way as a file
    // holding no key.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray pem = file.readAll();
    // A key parsed with the wrong algorithm comes out null, so EC is tried first and then RSA; a
    // PEM that is neither falls through to the null key.
    for (const QSsl::KeyAlgorithm algorithm : {QSsl::Ec, QSsl::Rsa}) {
        QSslKey key(pem, algorithm);
        if (!key.isNull())
            return key;
    }
    return {};
}

// Ties a client's TLS connection to a new plain one towards the target; each end's close closes the other.
void relay(QSslSocket *client, quint16 target)
{
    // The plain socket is the client's child, so deleting the client socket on its disconnect also
    // deletes this one.
    auto *plain = new QTcpSocket(client);
    // forward only writes when the receiving end is connected; until then the bytes stay unread in
    // the sender's buffer, to be picked up by a later call.
    auto forward = [](QAbstractSocket *from, QAbstractSocket *to) {
        if (to->state() == QAbstractSocket::ConnectedState)
            to->write(from->readAll());
    };
    // Flushes whatever the client sent while the connection to the target was still being made.
    QObject::connect(plain, &QTcpSocket::connected, client, [=] { forward(client, plain); });
    QObject::connect(client, &QSslSocket::readyRead, plain, [=] { forward(client, plain); });
    QObject::connect(plain, &QTcpSocket::readyRead, client, [=] { forward(plain, client); });
    // The target's last unread bytes reach the client before the TLS side closes, so a reply
    // followed at once by a close is not cut short.
    QObject::connect(plain, &QTcpSocket::disconnected, client, [=] {
        forward(plain, client);
        client->disconnectFromHost();
    });
    // A refused or broken connection to the target also closes the client, rather than leaving it
    // connected to nothing.
    QObject::connect(plain, &QTcpSocket::errorOccurred, client, [=] { client->disconnectFromHost(); });
    // deleteLater keeps the client socket alive until its disconnected signal has been fully
    // delivered; plain goes with it as its child.
    QObject::connect(client, &QSslSocket::disconnected, client, [=] {
        plain->disconnectFromHost();
        client->deleteLater();
    });
    // The connection is made asynchronously; the connected handler above takes over once it
    // succeeds.
    plain->connectToHost(QHostAddress::LocalHost, target);
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("standin-tlsrelay"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Accepts TLS on 127.0.0.1 and relays the plain bytes to a TCP port on 127.0.0.1."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("TCP port (default 0: a free one)."),
                                        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption targetOption(QStringLiteral("to"), QStringLiteral("The plain server's port."),
                                          QStringLiteral("N"));
    const QCommandLineOption certOption(QStringLiteral("cert"),
                                        QStringLiteral("The server's certificate chain (PEM)."),
                                        QStringLiteral("FILE"));
    const QCommandLineOption keyOption(QStringLiteral("key"),
                                       QStringLiteral("The certificate's key (PEM, EC or RSA)."),
                                       QStringLiteral("FILE"));
    const QCommandLineOption portFileOption(
        QStringLiteral("port-file"), QStringLiteral("Also writes \"PORT PID\" to FILE once listening."),
        QStringLiteral("FILE"));
    parser.addOptions({portOption, targetOption, certOption, keyOption, portFileOption});
    parser.process(app);

    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    bool targetOk = false;
    const uint target = parser.value(targetOption).toUInt(&targetOk);
    // Port 0 is accepted for listening, but --to has no default: when it is absent its value is
    // empty, toUInt fails and targetOk stays false, so the relay refuses to start.
    if (!ok || port > 65535 || !targetOk || target == 0 || target > 65535) {
        std::fprintf(stderr, "standin-tlsrelay: invalid port or --to\n");
        return 2;
    }
    // fromPath gives every certificate in the file, in order; an empty list means no readable
    // certificate was found.
    const QList<QSslCertificate> chain = QSslCertificate::fromPath(parser.value(certOption));
    const QSslKey key = readKey(parser.value(keyOption));
    if (chain.isEmpty() || key.isNull()) {
        std::fprintf(stderr, "standin-tlsrelay: no certificate in \"%s\" or no key in \"%s\"\n",
                     qPrintable(parser.value(certOption)), qPrintable(parser.value(keyOption)));
        return 2;
    }

    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificateChain(chain);
    tls.setPrivateKey(key);
    // Clients are not asked for a certificate of their own.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    QSslServer server;
    server.setSslConfiguration(tls);
    // QSslServer offers a connection only once its handshake is done, so every socket taken here
    // is already a QSslSocket; the loop drains all that are waiting, since one signal may stand
    // for several.
    QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, &server, [&] {
        while (QTcpSocket *socket = server.nextPendingConnection())
            relay(static_cast<QSslSocket *>(socket), static_cast<quint16>(target));
    });
    // A refused handshake is the client's answer, not the relay's fault: the socket just goes.
    QObject::connect(&server, &QSslServer::errorOccurred, &server,
                     [](QSslSocket *socket, QAbstractSocket::SocketError) { socket->deleteLater(); });
    // Listens on loopback only; with port 0 the system picks a free one, so the real port is read
    // back from serverPort() below.
    if (!server.listen(QHostAddress::LocalHost, static_cast<quint16>(port))) {
        std::fprintf(stderr, "standin-tlsrelay: cannot listen on port %u: %s\n", port,
                     qPrintable(server.errorString()));
        return 1;
    }
    std::printf("listening on 127.0.0.1:%u relaying to 127.0.0.1:%u\n", server.serverPort(), target);
    std::fflush(stdout);
    QString error;
    // The port file is written only after listening succeeds, so a reader of the file never sees a
    // port nobody is listening on yet.
    if (parser.isSet(portFileOption) &&
        !writePortFile(parser.value(portFileOption), server.serverPort(), error)) {
        std::fprintf(stderr, "standin-tlsrelay: cannot write %s: %s\n",
                     qPrintable(parser.value(portFileOption)), qPrintable(error));
        return 1;
    }
    // Runs until the process is killed; each connection lives in the event loop through its signal
    // handlers.
    return QCoreApplication::exec();
}
