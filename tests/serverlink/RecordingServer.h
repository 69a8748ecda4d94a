#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QTcpServer>
#include <QTcpSocket>

// A loopback HTTP server that records each request and answers with the canned replies in turn (the last one
// over again when they run out). A reply keeps the connection open for the next request or closes it after
// writing; an empty reply that closes drops the request unanswered. Silent mode accepts and never answers,
// for time-outs.
class RecordingServer : public QObject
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
        int connection = 0; // 1 for the first connection accepted, and so on

        QByteArray header(const QByteArray &name) const
        {
            for (const auto &h : headers) {
                if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                    return h.second;
            }
            return {};
        }
        bool hasHeader(const QByteArray &name) const
        {
            for (const auto &h : headers) {
                if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                    return true;
            }
            return false;
        }
    };

    RecordingServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                s->setParent(this);
                m_connectionOf[s] = ++m_connections;
                connect(s, &QTcpSocket::readyRead, this, [this, s] { onData(s); });
            }
        });
    }

    quint16 port() const { return m_server.serverPort(); }
    int connections() const { return m_connections; }

    // A JSON reply with that status.
    void reply(int status, const QByteArray &body, const QByteArray &extraHeaders = QByteArray(),
               Then then = Then::Keep)
    {
        QByteArray r =
            "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Internal Server Error");
        r += "\r\nContent-Type: application/json\r\n" + extraHeaders +
             "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        m_replies.append({r, then});
    }
    void replyRaw(const QByteArray &raw, Then then = Then::Close) { m_replies.append({raw, then}); }
    // Reads the next request and closes its connection without a byte of reply.
    void dropUnanswered() { m_replies.append({QByteArray(), Then::Close}); }
    void setSilent(bool silent) { m_silent = silent; }
    // Closes every open connection, as a server does with idle ones.
    void closeConnections()
    {
        for (QTcpSocket *s : findChildren<QTcpSocket *>())
            s->disconnectFromHost();
    }

    QList<Request> requests;

private:
    void onData(QTcpSocket *s)
    {
        QByteArray &buffer = m_buffers[s];
        buffer += s->readAll();
        // Several requests may wait on one kept connection.
        while (s->state() == QAbstractSocket::ConnectedState) {
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            Request r;
            r.connection = m_connectionOf.value(s);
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
            if (buffer.size() < end + 4 + length)
                return;
            r.body = buffer.mid(end + 4, length);
            buffer.remove(0, end + 4 + length);
            requests.append(r);
            if (m_silent)
                return;
            const Canned answer = m_replies.isEmpty()
                                      ? Canned{QByteArray(), Then::Close}
                                      : m_replies.at(std::min(m_answered++, m_replies.size() - 1));
            s->write(answer.bytes);
            if (answer.then == Then::Close) {
                m_buffers.remove(s);
                s->disconnectFromHost();
                return;
            }
        }
    }

    struct Canned
    {
        QByteArray bytes;
        Then then;
    };

    QTcpServer m_server;
    QList<Canned> m_replies;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QHash<QTcpSocket *, int> m_connectionOf;
    qsizetype m_answered = 0;
    int m_connections = 0;
    bool m_silent = false;
};
