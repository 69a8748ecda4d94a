/*
 * Each accepted socket gets a Link that buffers its bytes, splits whole HTTP requests out of them,
 * records each one and passes it to answer. Outgoing bytes all go through send on a Lane. With no
 * delay and nothing queued, bytes are written at once. Otherwise they are queued with a due time
 * on m_clock and released by the lane's single-shot timer in deliver. An empty chunk means close
 * the lane's far end. A Link, its timers and its upstream socket hang under the client socket, so
 * they all go together when it is deleted.
 */
#include "tests/support/LoopbackHttp.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <deque>

// Bytes on their way to one socket, each chunk due at its time (µs on m_clock); an empty chunk closes.
struct LoopbackHttp::Lane
{
    // The socket this lane writes to: the client for down, the upstream connection for up.
    QTcpSocket *to = nullptr;
    // Kept in due order, because each chunk is queued behind those already waiting.
    std::deque<std::pair<qint64, QByteArray>> chunks;
    // Parented to the Link, which send and deliver rely on to find the link from a lane.
    QTimer *timer = nullptr;
};

// One accepted connection and, when relaying, its own connection to the server. A child of the client's
// socket, so both go with it.
class LoopbackHttp::Link : public QObject
{
public:
    // The client socket becomes the parent, so deleting the socket deletes the link.
    Link(QTcpSocket *socket, int ordinal, qint64 openedAt)
        : QObject(socket), client(socket), number(ordinal), opened(openedAt)
    {
        down.to = socket;
    }

    QTcpSocket *client;
    int number;
    // The acceptance time in µs on m_clock; forward delays a relayed connection's first bytes from
    // it.
    qint64 opened;
    QByteArray buffer; // bytes of a request not yet whole
    QTcpSocket *upstream = nullptr;
    QByteArray waiting; // relayed before the server's connection was up
    Lane down;          // towards the client
    Lane up;            // towards the server
};

// Gives the first header whose name matches regardless of case. An empty result cannot tell a
// missing header from an empty one; hasHeader can.
QByteArray LoopbackHttp::Request::header(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

bool LoopbackHttp::Request::hasHeader(const QByteArray &name) const
{
    return std::any_of(headers.cbegin(), headers.cend(),
                       [&name](const auto &h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
}

LoopbackHttp::LoopbackHttp()
{
    listenOn(new QTcpServer(this));
}

LoopbackHttp::LoopbackHttp(const QSslConfiguration &tls)
{
    auto *server = new QSslServer(this);
    server->setSslConfiguration(tls);
    listenOn(server);
}

LoopbackHttp::~LoopbackHttp()
{
    // The sockets go while this object is whole: closing them still runs its handlers.
    delete m_server;
    qDeleteAll(findChildren<QTcpSocket *>(Qt::FindDirectChildrenOnly));
}

void LoopbackHttp::listenOn(QTcpServer *server)
{
    m_clock.start();
    m_server = server;
    // Port 0 asks the system for a free port, which port() reads back.
    m_server->listen(QHostAddress::LocalHost, 0);
    // An https connection is pending only once its handshake succeeded.
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
        // Drains every pending connection, since one signal may stand for several.
        while (QTcpSocket *s = m_server->nextPendingConnection())
            accept(s);
    });
}

quint16 LoopbackHttp::port() const
{
    return m_server->serverPort();
}

void LoopbackHttp::reply(int status, const QByteArray &body, const QByteArray &extraHeaders, Then then)
{
    // Any status other than 200 carries the phrase Internal Server Error.
    QByteArray r =
        "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Internal Server Error");
    // extraHeaders goes in before Content-Length, so each of its lines must end with its own CRLF.
    // A two-byte body gives "Content-Length: 2".
    r += "\r\nContent-Type: application/json\r\n" + extraHeaders +
         "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    m_replies.append({r, then});
}

void LoopbackHttp::replyRaw(const QByteArray &raw, Then then)
{
    m_replies.append({raw, then});
}

void LoopbackHttp::dropUnanswered()
{
    // An empty reply that closes makes answer send nothing and then close the connection.
    m_replies.append({QByteArray(), Then::Close});
}

void LoopbackHttp::closeConnections()
{
    for (QTcpSocket *s : findChildren<QTcpSocket *>())
        s->disconnectFromHost();
}

QByteArray LoopbackHttp::resultReply(const QString &text)
{
    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("result"), QJsonArray{text}}})
                                .toJson(QJsonDocument::Compact);
    // Connection: close matches the close that answer performs after a scripted reply.
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

void LoopbackHttp::accept(QTcpSocket *client)
{
    client->setParent(this);
    client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // fetchAndAdd returns the old count, so the first connection is numbered 1.
    auto *link = new Link(client, m_connections.fetchAndAddRelaxed(1) + 1, now());
    makeTimer(link, &link->down);
    connect(client, &QTcpSocket::readyRead, link, [this, link] { onData(link); });
    // When the client goes, the upstream side is closed too, but only after the bytes already
    // queued for it.
    connect(client, &QTcpSocket::disconnected, link, [this, link] {
        if (link->upstream)
            send(&link->up, QByteArray());
    });
}

void LoopbackHttp::onData(Link *link)
{
    QTcpSocket *s = link->client;
    QByteArray &buffer = link->buffer;
    buffer += s->readAll();
    // Several requests may wait on one kept connection.
    while (s->state() == QAbstractSocket::ConnectedState) {
        // No blank line yet means the head is incomplete, so the loop waits for more bytes.
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        Request r;
        r.connection = link->number;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        r.method = first.value(0);
        r.target = first.value(1);
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            r.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
            if (line.left(colon).compare("Content-Length", Qt::CaseInsensitive) == 0)
                length = line.mid(colon + 1).trimmed().toLongLong();
        }
        // The body must be whole too: a head ending at offset 100 with Content-Length 20 needs 124
        // buffered bytes.
        if (buffer.size() < end + 4 + length)
            return;
        r.body = buffer.mid(end + 4, length);
        r.raw = buffer.left(end + 4 + length);
        buffer.remove(0, end + 4 + length);
        requests.append(r);
        // Silent mode records the request and stops there, leaving any later requests in the
        // buffer.
        if (m_silent)
            return;
        answer(link, r);
    }
}

void LoopbackHttp::answer(Link *link, const Request &request)
{
    // A script that returns nullopt leaves the choice to the method replies and the steps after
    // them.
    std::optional<QByteArray> scripted = script ? script(request) : std::nullopt;
    if (!scripted) {
        for (auto it = methodReplies.cbegin(); it != methodReplies.cend(); ++it) {
            // The method name may stand in the path as is or between URL-encoded double quotes.
            if (request.target.contains("/TSM/" + it.key() + "/") ||
                request.target.contains("/TSM/%22" + it.key() + "%22/")) {
                scripted = resultReply(it.value());
                break;
            }
        }
    }
    if (scripted) {
        // The connection closes after a scripted reply, so any bytes of pipelined requests are
        // dropped.
        link->buffer.clear();
        send(&link->down, *scripted);
        send(&link->down, QByteArray());
        return;
    }
    if (m_serverPort) {
        forward(link, request.raw);
        return;
    }
    // The index stops at the last reply: with two replies queued, the third request gets the
    // second one again. With none queued, the request is dropped.
    const Canned canned = m_replies.isEmpty() ? Canned{QByteArray(), Then::Close}
                                              : m_replies.at(std::min(m_answered++, m_replies.size() - 1));
    if (!canned.bytes.isEmpty())
        send(&link->down, canned.bytes);
    // Keep leaves the buffer and the connection for the next request.
    if (canned.then == Then::Close) {
        link->buffer.clear();
        send(&link->down, QByteArray());
    }
}

void LoopbackHttp::forward(Link *link, const QByteArray &bytes)
{
    if (!link->upstream) {
        // Created on the first relayed request and owned by the link.
        auto *upstream = new QTcpSocket(link);
        upstream->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        link->upstream = upstream;
        link->up.to = upstream;
        makeTimer(link, &link->up);
        // Bytes sent while the connection was opening wait in waiting and go out once it is up.
        connect(upstream, &QTcpSocket::connected, link, [link] {
            link->upstream->write(link->waiting);
            link->waiting.clear();
        });
        connect(upstream, &QTcpSocket::readyRead, link,
                [this, link] { send(&link->down, link->upstream->readAll()); });
        connect(upstream, &QTcpSocket::disconnected, link, [this, link] {
            const QByteArray rest = link->upstream->readAll();
            if (!rest.isEmpty())
                send(&link->down, rest);
            send(&link->down, QByteArray());
        });
        upstream->connectToHost(QHostAddress::LocalHost, m_serverPort);
    }
    // As after a TCP handshake, the first bytes leave a round trip after the client connected.
    send(&link->up, bytes, link->opened + 2 * m_oneWayUs);
}

void LoopbackHttp::makeTimer(Link *link, Lane *lane)
{
    // Parented to the link, which is how send and deliver find their link from the lane.
    lane->timer = new QTimer(link);
    lane->timer->setSingleShot(true);
    lane->timer->setTimerType(Qt::PreciseTimer);
    // The connection's context is the timer, so the connection ends when the timer is deleted.
    connect(lane->timer, &QTimer::timeout, lane->timer, [this, lane] { deliver(lane); });
}

void LoopbackHttp::send(Lane *lane, const QByteArray &bytes, qint64 notBefore)
{
    // Bytes are queued whenever a delay is set or chunks are already waiting, so they never
    // overtake earlier ones.
    if (m_oneWayUs > 0 || !lane->chunks.empty()) {
        lane->chunks.emplace_back(std::max(now(), notBefore) + m_oneWayUs, bytes);
        if (!lane->timer->isActive())
            arm(lane);
        return;
    }
    if (bytes.isEmpty()) {
        lane->to->disconnectFromHost();
        return;
    }
    // The server's connection may still be opening: its bytes wait for it.
    auto *link = static_cast<Link *>(lane->timer->parent());
    if (lane == &link->up && lane->to->state() != QAbstractSocket::ConnectedState)
        link->waiting += bytes;
    else
        lane->to->write(bytes);
}

void LoopbackHttp::deliver(Lane *lane)
{
    auto *link = static_cast<Link *>(lane->timer->parent());
    // Timers count whole milliseconds: a chunk due within half of one goes now.
    while (!lane->chunks.empty() && lane->chunks.front().first <= now() + 500) {
        const QByteArray bytes = std::move(lane->chunks.front().second);
        lane->chunks.pop_front();
        if (bytes.isEmpty()) {
            lane->to->disconnectFromHost();
            // A close ends the lane: the chunks behind it are not sent and the timer is not armed
            // again.
            return;
        }
        if (lane == &link->up && lane->to->state() != QAbstractSocket::ConnectedState)
            link->waiting += bytes;
        else
            lane->to->write(bytes);
    }
    if (!lane->chunks.empty())
        arm(lane);
}

void LoopbackHttp::arm(Lane *lane)
{
    // Microseconds are cut down to whole milliseconds. A chunk due in 1499 µs arms a 1 ms timer,
    // and when it fires the chunk is within deliver's 500 µs slack.
    lane->timer->start(int(std::max<qint64>(0, lane->chunks.front().first - now()) / 1000));
}
