#include "client/serverlink/RestConnection.h"

#include "wireformat/ServerError.h"

#include <QEventLoop>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace {
// Set on a TLS socket whose server chain did not reach the CA file's authorities.
constexpr char kForeignRoot[] = "rzForeignRoot";
} // namespace

struct TDSRestConnection::Outcome
{
    HttpResponse response;
    bool ok = false;
    // The connection may carry the next call.
    bool keep = false;
    // The peer closed the connection before any byte of the reply came back.
    bool unanswered = false;
    // Bytes of the request left for the server: it may have acted on them.
    bool sent = false;
    QString failure;
};

TDSRestConnection::TDSRestConnection() = default;

TDSRestConnection::~TDSRestConnection()
{
    disconnect();
}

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
    r += KeepAlive ? "Connection: Keep-Alive\r\n\r\n" : "Connection: close\r\n\r\n";
    if (body)
        r += *body;
    return r;
}

void TDSRestConnection::disconnect()
{
    m_ahead = false;
    m_sentAhead.clear();
    if (!m_socket)
        return;
    m_socket->abort();
    m_socket.reset();
}

void TDSRestConnection::connectAhead()
{
    if (!KeepAlive || m_socket || m_busy)
        return;
    try {
        openConnection();
    } catch (const ServerError &) {
        // The first call meets the same failure and reports it.
        return;
    }
    m_ahead = true;
}

bool TDSRestConnection::sendAhead(const QByteArray &target, const QByteArray &accept)
{
    if (m_busy || !m_sentAhead.isEmpty() || openedAhead() || !reusable())
        return false;
    const QByteArray request = requestBytes("GET", target, accept, nullptr);
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_socket->write(request);
    // Out now, not when the event loop next runs.
    m_socket->flush();
    m_sentAhead = request;
    return true;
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
        // Qt's Schannel back end takes a chain that ends in a root the system trusts even with the list set:
        // a chain ending in a root of its own must reach one of the file's, or nothing is sent.
        QSslSocket *tlsSocket = socket.get();
        QObject::connect(tlsSocket, &QSslSocket::encrypted, tlsSocket, [tlsSocket, cas] {
            const QList<QSslCertificate> chain = tlsSocket->peerCertificateChain();
            const bool reachesCa = std::any_of(chain.cbegin(), chain.cend(),
                                               [&](const QSslCertificate &c) { return cas.contains(c); });
            if (reachesCa || chain.isEmpty() || !chain.last().isSelfSigned())
                return;
            tlsSocket->setProperty(kForeignRoot, true);
            tlsSocket->abort();
        });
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
    if (tls && tls->property(kForeignRoot).toBool())
        return QStringLiteral("O certificado do servidor %1:%2 não é válido; a conexão foi recusada por "
                              "segurança. %3")
            .arg(Host)
            .arg(Port)
            .arg(QSslError(QSslError::CertificateUntrusted).errorString());
    if (tls && socket.error() == QAbstractSocket::SslHandshakeFailedError) {
        QStringList reasons;
        for (const QSslError &e : tls->sslHandshakeErrors())
            reasons << e.errorString();
        if (reasons.isEmpty())
            return QStringLiteral("Falha na conexão segura com %1:%2: %3")
                .arg(Host)
                .arg(Port)
                .arg(socket.errorString());
        reasons.removeDuplicates();
        return QStringLiteral("O certificado do servidor %1:%2 não é válido; a conexão foi recusada por "
                              "segurança. %3")
            .arg(Host)
            .arg(Port)
            .arg(reasons.join(QStringLiteral("; ")));
    }
    return QStringLiteral("Erro de conexão com %1:%2: %3").arg(Host).arg(Port).arg(socket.errorString());
}

std::unique_ptr<QTcpSocket> TDSRestConnection::openSocket() const
{
    std::unique_ptr<QTcpSocket> socket = createSocket();
    connectSocket(*socket);
    return socket;
}

void TDSRestConnection::openConnection()
{
    m_socket = openSocket();
    m_socketHost = Host;
    m_socketPort = Port;
    m_socketProtocol = Protocol;
    m_socketCaFile = CaFile;
    ++m_opened;
}

bool TDSRestConnection::socketMatches() const
{
    return m_socket && m_socketHost == Host && m_socketPort == Port && m_socketProtocol == Protocol &&
           m_socketCaFile == CaFile;
}

bool TDSRestConnection::openedAhead() const
{
    if (!m_ahead || !KeepAlive || !socketMatches())
        return false;
    const QAbstractSocket::SocketState state = m_socket->state();
    return state == QAbstractSocket::HostLookupState || state == QAbstractSocket::ConnectingState ||
           state == QAbstractSocket::ConnectedState;
}

bool TDSRestConnection::reusable()
{
    if (!KeepAlive || !socketMatches())
        return false;
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        return false;
    // A close (or stray bytes) that arrived while no call was waiting is seen only when the socket is read;
    // looking now spares a call that changes data the error of a connection already gone.
    m_socket->waitForReadyRead(0);
    return m_socket->state() == QAbstractSocket::ConnectedState && m_socket->bytesAvailable() == 0;
}

TDSRestConnection::Outcome TDSRestConnection::exchange(const QByteArray &request, bool noBody, bool reused,
                                                       bool sentAhead)
{
    QTcpSocket &socket = *m_socket;
    HttpResponseParser parser;
    parser.setNoBody(noBody);
    Outcome out;
    bool connected = reused;
    bool received = false;
    bool closed = false;

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);

    auto fail = [&](const QString &message) {
        if (out.failure.isEmpty() && !parser.done())
            out.failure = message;
        loop.quit();
    };
    auto receive = [&] {
        const QByteArray bytes = socket.readAll();
        received = received || !bytes.isEmpty();
        try {
            if (parser.feed(bytes))
                loop.quit();
            else
                timer.start(ReadTimeout);
        } catch (const ServerError &e) {
            fail(e.message());
        }
    };
    auto send = [&] {
        connected = true;
        // Requests are small and the reply is awaited at once: no reason to hold the last segment back.
        socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        socket.write(request);
        timer.start(ReadTimeout);
    };
    auto peerClosed = [&] {
        if (closed)
            return;
        closed = true;
        if (socket.property(kForeignRoot).toBool()) {
            fail(connectionFailure(socket));
            return;
        }
        receive();
        if (parser.done())
            return;
        out.unanswered = !received;
        try {
            parser.finish();
            loop.quit();
        } catch (const ServerError &e) {
            fail(e.message());
        }
    };
    auto connectionError = [&] { fail(connectionFailure(socket)); };

    QObject::connect(&socket, &QTcpSocket::connected, &loop, send);
    QObject::connect(&socket, &QTcpSocket::readyRead, &loop, receive);
    // A long upload is progress too: the read time-out counts silence, not the whole call.
    QObject::connect(&socket, &QTcpSocket::bytesWritten, &loop, [&] {
        out.sent = true;
        timer.start(ReadTimeout);
    });
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, peerClosed);
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, [&](QAbstractSocket::SocketError error) {
        // The server closing after its reply is the normal end of a response; before it, peerClosed says so.
        if (error == QAbstractSocket::RemoteHostClosedError)
            peerClosed();
        else
            connectionError();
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

    if (sentAhead) {
        connected = true;
        timer.start(ReadTimeout);
        // What came (or the close) while no call was waiting is already in the socket.
        if (socket.bytesAvailable() > 0)
            receive();
        if (!parser.done() && socket.state() != QAbstractSocket::ConnectedState)
            peerClosed();
    } else if (reused) {
        send();
    } else {
        timer.start(ConnectTimeout);
        // Connecting may already have ended inside openSocket(), before these connections existed.
        if (socket.state() == QAbstractSocket::ConnectedState)
            send();
        else if (socket.state() == QAbstractSocket::UnconnectedState)
            connectionError();
    }
    if (!parser.done() && out.failure.isEmpty())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    QObject::disconnect(&socket, nullptr, &loop, nullptr);

    out.ok = parser.done();
    if (out.ok) {
        out.response = parser.response();
        out.keep = KeepAlive && !closed && parser.connectionReusable() &&
                   socket.state() == QAbstractSocket::ConnectedState;
    }
    return out;
}

HttpResponse TDSRestConnection::execute(const QByteArray &verb, const QByteArray &target,
                                        const QByteArray &accept, const QByteArray *body, Resend resend)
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
    // The reply of a request sent ahead is this call's when it is the same request; any other call would read
    // it as its own, so the connection goes with it.
    bool sentAhead = !m_sentAhead.isEmpty() && m_sentAhead == request && socketMatches();
    if (!m_sentAhead.isEmpty() && !sentAhead)
        disconnect();
    m_sentAhead.clear();
    for (int attempt = 0;; ++attempt) {
        // A connection opened ahead that is still connecting carries the request as one opened now would;
        // once connected it is checked as a kept one.
        const bool connecting = openedAhead() && m_socket->state() != QAbstractSocket::ConnectedState;
        const bool reused = sentAhead || (!connecting && reusable());
        if (!reused && !connecting) {
            disconnect();
            openConnection();
        }
        m_ahead = false;
        Outcome out = exchange(request, verb == "HEAD", reused, sentAhead);
        sentAhead = false;
        if (!out.ok || !out.keep)
            disconnect();
        if (out.ok)
            return std::move(out.response);
        // A kept connection the server closed while idle: the request never reached it, or was dropped
        // unread. Only a call that changes nothing may go out again, once, on a new connection; any other
        // call reports the failure, since the server may have carried it out.
        if (reused && out.unanswered && resend == Resend::OnceIfUnanswered && attempt == 0)
            continue;
        QString failure = out.failure.isEmpty() ? QStringLiteral("Conexão interrompida.") : out.failure;
        // A call that may change data and reached the server may have been carried out, reply or not.
        if (resend == Resend::Never && out.sent)
            failure +=
                QStringLiteral(" Se era uma gravação, confira se ela foi registrada antes de repetir.");
        throw ServerError(failure);
    }
}
