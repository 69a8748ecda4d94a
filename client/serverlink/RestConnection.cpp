#include "RestConnection.h"

#include "ServerError.h"

#include <QEventLoop>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

QByteArray TDSRestConnection::requestBytes(const QByteArray &verb, const QByteArray &target,
                                           const QByteArray &accept, const QByteArray *body) const
{
    QByteArray r;
    r += verb + ' ' + '/' + UrlPath.toUtf8() + target + " HTTP/1.1\r\n";
    r += "Host: " + Host.toUtf8() + ':' + QByteArray::number(Port) + "\r\n";
    r += "Accept: " + accept + "\r\n";
    r += "Content-Type: text/plain;charset=UTF-8\r\n";
    r += "If-Modified-Since: Mon, 1 Oct 1990 05:00:00 GMT\r\n";
    if (body)
        r += "Content-Length: " + QByteArray::number(body->size()) + "\r\n";
    r += "Connection: close\r\n\r\n";
    if (body)
        r += *body;
    return r;
}

std::unique_ptr<QTcpSocket> TDSRestConnection::createSocket() const
{
    if (Protocol.compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        return std::make_unique<QTcpSocket>();
    if (!QSslSocket::supportsSsl())
        throw ServerError(
            QStringLiteral("Conexão segura (https) indisponível: a biblioteca TLS (OpenSSL) não "
                           "foi encontrada neste computador."));
    auto socket = std::make_unique<QSslSocket>();
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!CaFile.isEmpty()) {
        // The network's own authority replaces the system's list: only certificates it signed are taken.
        const QList<QSslCertificate> cas = QSslCertificate::fromPath(CaFile, QSsl::Pem);
        if (cas.isEmpty())
            throw ServerError(
                QStringLiteral("O arquivo de certificados %1 não existe ou não contém certificados.")
                    .arg(CaFile));
        tls.setCaCertificates(cas);
    }
    socket->setSslConfiguration(tls);
    return socket;
}

void TDSRestConnection::connectSocket(QTcpSocket &socket) const
{
    if (auto *tls = qobject_cast<QSslSocket *>(&socket))
        tls->connectToHostEncrypted(Host, Port);
    else
        socket.connectToHost(Host, Port);
}

QString TDSRestConnection::connectionFailure(const QTcpSocket &socket) const
{
    const auto *tls = qobject_cast<const QSslSocket *>(&socket);
    if (tls && socket.error() == QAbstractSocket::SslHandshakeFailedError) {
        QStringList motivos;
        for (const QSslError &e : tls->sslHandshakeErrors())
            motivos << e.errorString();
        if (motivos.isEmpty())
            return QStringLiteral("Falha na conexão segura com %1:%2: %3")
                .arg(Host)
                .arg(Port)
                .arg(socket.errorString());
        motivos.removeDuplicates();
        return QStringLiteral("O certificado do servidor %1:%2 não é válido; a conexão foi recusada por "
                              "segurança. %3")
            .arg(Host)
            .arg(Port)
            .arg(motivos.join(QStringLiteral("; ")));
    }
    return QStringLiteral("Erro de conexão com %1:%2: %3").arg(Host).arg(Port).arg(socket.errorString());
}

HttpResponse TDSRestConnection::execute(const QByteArray &verb, const QByteArray &target,
                                        const QByteArray &accept, const QByteArray *body)
{
    if (m_busy)
        throw ServerError(QStringLiteral("Já há uma chamada ao servidor em andamento."));
    m_busy = true;
    struct Release
    {
        bool &flag;
        ~Release() { flag = false; }
    } release{m_busy};

    const QByteArray request = requestBytes(verb, target, accept, body);
    HttpResponseParser parser;
    parser.setNoBody(verb == "HEAD");
    QString failure;
    bool connected = false;

    const std::unique_ptr<QTcpSocket> connection = createSocket();
    QTcpSocket &socket = *connection;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);

    auto fail = [&](const QString &message) {
        if (failure.isEmpty() && !parser.done())
            failure = message;
        loop.quit();
    };
    auto receive = [&] {
        try {
            if (parser.feed(socket.readAll()))
                loop.quit();
            else
                timer.start(ReadTimeout);
        } catch (const ServerError &e) {
            fail(e.message());
        }
    };

    QObject::connect(&socket, &QTcpSocket::connected, &loop, [&] {
        connected = true;
        socket.write(request);
        timer.start(ReadTimeout);
    });
    QObject::connect(&socket, &QTcpSocket::readyRead, &loop, receive);
    // A long upload is progress too: the read time-out counts silence, not the whole call.
    QObject::connect(&socket, &QTcpSocket::bytesWritten, &loop, [&] { timer.start(ReadTimeout); });
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, [&] {
        receive();
        if (parser.done())
            return;
        try {
            parser.finish();
            loop.quit();
        } catch (const ServerError &e) {
            fail(e.message());
        }
    });
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, [&](QAbstractSocket::SocketError error) {
        // The server closing after its reply is the normal end of a response.
        if (error == QAbstractSocket::RemoteHostClosedError)
            return;
        fail(connectionFailure(socket));
    });
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        fail(connected ? QStringLiteral("Tempo de leitura esgotado (%1 ms) aguardando a resposta de %2:%3.")
                             .arg(ReadTimeout)
                             .arg(Host)
                             .arg(Port)
                       : QStringLiteral("Tempo de conexão esgotado (%1 ms) ao conectar a %2:%3.")
                             .arg(ConnectTimeout)
                             .arg(Host)
                             .arg(Port));
    });

    timer.start(ConnectTimeout);
    connectSocket(socket);
    if (!parser.done() && failure.isEmpty())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    QObject::disconnect(&socket, nullptr, nullptr, nullptr);
    socket.abort();
    if (!parser.done())
        throw ServerError(failure.isEmpty() ? QStringLiteral("Conexão interrompida.") : failure);
    return parser.response();
}
