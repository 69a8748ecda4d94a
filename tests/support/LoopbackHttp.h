#pragma once

#include <QAtomicInt>
#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSslConfiguration>
#include <QString>

#include <functional>
#include <optional>

class QTcpServer;
class QTcpSocket;

// A loopback HTTP server for tests and benchmarks. It records every request and answers it, in this order:
//   1. script: a function that may answer a request with the bytes of a whole reply (the connection then
//      closes);
//   2. methodReplies: a server method named in the path ("Salvar", "Commandos_SQLs") answers
//      {"result":[text]} (the connection then closes);
//   3. relayTo: the request goes on to a real server over a connection of its own, and the server's bytes
//      come back unchanged; each side's close closes the other;
//   4. the canned replies in turn (the last one over again when they run out). A reply keeps the connection
//      open for the next request or closes it after writing; an empty reply that closes drops the request
//      unanswered. With none queued the request is dropped.
// Silent mode records and never answers, for time-outs. setRoundTrip delays every byte by half the round trip
// in each direction, and a relayed connection carries data only a round trip after it was opened (as after a
// TCP handshake). Given a TLS configuration it speaks https; requests are recorded once decrypted.
//
// Everything it owns is its child: it may live on a thread of its own (create it there).
class LoopbackHttp : public QObject
{
    Q_OBJECT

public:
    enum class Then
    {
        Keep,
        Close,
    };

    struct Request
    {
        QByteArray method;
        QByteArray target;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        QByteArray raw;     // the request as it came, head and body
        int connection = 0; // 1 for the first connection accepted, and so on

        QByteArray header(const QByteArray &name) const;
        bool hasHeader(const QByteArray &name) const;
    };

    using Script = std::function<std::optional<QByteArray>(const Request &)>;

    // Listens on a free loopback port; with a TLS configuration, for https.
    LoopbackHttp();
    explicit LoopbackHttp(const QSslConfiguration &tls);
    ~LoopbackHttp() override;

    quint16 port() const;
    // Connections accepted so far; may be read from another thread.
    int connections() const { return m_connections.loadRelaxed(); }

    // A JSON reply with that status.
    void reply(int status, const QByteArray &body, const QByteArray &extraHeaders = QByteArray(),
               Then then = Then::Keep);
    void replyRaw(const QByteArray &raw, Then then = Then::Close);
    // Reads the next request and closes its connection without a byte of reply.
    void dropUnanswered();
    void setSilent(bool silent) { m_silent = silent; }
    // Closes every open connection, as a server does with idle ones.
    void closeConnections();

    // Requests that nothing above answers go on to the server on that loopback port.
    void relayTo(quint16 serverPort) { m_serverPort = serverPort; }
    void setRoundTrip(int ms) { m_oneWayUs = qint64(ms) * 500; }

    Script script;
    QHash<QByteArray, QString> methodReplies;
    // The whole reply a scripted method gives: {"result":[text]}, closing the connection.
    static QByteArray resultReply(const QString &text);

    QList<Request> requests;

private:
    class Link;
    struct Lane;

    void listenOn(QTcpServer *server);
    void accept(QTcpSocket *client);
    void onData(Link *link);
    void answer(Link *link, const Request &request);
    void forward(Link *link, const QByteArray &bytes);
    void makeTimer(Link *link, Lane *lane);
    // Sends bytes along a lane, or closes its far end when bytes is empty.
    void send(Lane *lane, const QByteArray &bytes, qint64 notBefore = 0);
    void deliver(Lane *lane);
    void arm(Lane *lane);
    qint64 now() const { return m_clock.nsecsElapsed() / 1000; }

    struct Canned
    {
        QByteArray bytes;
        Then then;
    };

    QTcpServer *m_server = nullptr;
    QList<Canned> m_replies;
    qsizetype m_answered = 0;
    QAtomicInt m_connections;
    bool m_silent = false;
    quint16 m_serverPort = 0;
    qint64 m_oneWayUs = 0;
    QElapsedTimer m_clock;
};
