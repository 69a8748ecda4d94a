#pragma once

#include "wireformat/HttpResponse.h"

#include <QByteArray>
#include <QString>

#include <memory>

class QTcpSocket;

// The REST connection of the data module (Conexao): where the server is and how long to wait. Calls share one
// persistent HTTP/1.1 connection, opened on the first call and opened again when the server has closed it; no
// session identifier is kept. Calls are synchronous: while one waits, a local event loop runs that repaints
// but takes no user input, and a second call attempted meanwhile (from a timer or a repaint) throws
// ServerError instead of being sent.
class TDSRestConnection
{
public:
    TDSRestConnection();
    ~TDSRestConnection();
    TDSRestConnection(const TDSRestConnection &) = delete;
    TDSRestConnection &operator=(const TDSRestConnection &) = delete;

    QString Protocol = QStringLiteral("http"); // "https": TLS, the server's certificate verified
    QString CaFile; // PEM certificate authorities for https; empty: the system's store
    QString Host = QStringLiteral("127.0.0.1");
    quint16 Port = 540;
    QString UrlPath = QStringLiteral("datasnap/rest/");
    int ConnectTimeout = 60000; // ms
    int ReadTimeout = 60000;    // ms
    // Off: every call opens its own connection and asks the server to close it (the benchmark compares both).
    bool KeepAlive = true;

    // Whether a call may be sent a second time when the reused connection it went out on turns out to have
    // been closed by the server before any byte of the reply came back. Only calls that change nothing may.
    enum class Resend
    {
        Never,
        OnceIfUnanswered,
    };

    // Sends one request; target is the path after the context ("TSM/Versao/..." plus any "?filter").
    HttpResponse execute(const QByteArray &verb, const QByteArray &target, const QByteArray &accept,
                         const QByteArray *body, Resend resend = Resend::Never);

    // The request bytes execute() sends, for tests and tools.
    QByteArray requestBytes(const QByteArray &verb, const QByteArray &target, const QByteArray &accept,
                            const QByteArray *body) const;

    // Opens the kept connection now, ahead of the first call, so that the server has taken it by the time a
    // request goes out; sends nothing. Any failure is left to the first call, which then opens a connection
    // of its own and reports it as always. Nothing happens without KeepAlive or with a connection open.
    void connectAhead();

    // Sends a request that changes nothing (a GET without a body) now, on the kept connection, ahead of the
    // execute() that reads its reply: the server works on it while the caller does something else. Its reply
    // waits in the connection; an execute() of the same request reads it instead of sending it, any other
    // call drops the connection with it first. False (nothing sent) when no kept connection is ready or a
    // call is in progress.
    bool sendAhead(const QByteArray &target, const QByteArray &accept);

    bool busy() const { return m_busy; }
    // Connections opened since this object was made (tests and benchmarks read it).
    int connectionsOpened() const { return m_opened; }
    // Closes the kept connection, if any; the next call opens a new one.
    void disconnect();

private:
    struct Outcome;

    // A new socket, already connecting to Host:Port (openSocket); plain or TLS as Protocol says (createSocket
    // throws ServerError when TLS cannot be set up). A certificate that fails verification ends the
    // connection with errorOccurred(SslHandshakeFailedError); connectionFailure() words every failure for the
    // operator.
    std::unique_ptr<QTcpSocket> openSocket() const;
    // Opens the kept connection to the configured server (openSocket) and notes where it goes.
    void openConnection();
    std::unique_ptr<QTcpSocket> createSocket() const;
    void connectSocket(QTcpSocket &socket) const;
    QString connectionFailure(const QTcpSocket &socket) const;
    // The kept connection when it is still open to the configured server and has nothing unread.
    bool reusable();
    // Whether the open socket goes to the configured server, as it was set up.
    bool socketMatches() const;
    // The connection opened ahead, connecting or connected to the configured server, and never used.
    bool openedAhead() const;
    // Sends the request (unless it went out ahead) and reads its reply.
    Outcome exchange(const QByteArray &request, bool noBody, bool reused, bool sentAhead);

    std::unique_ptr<QTcpSocket> m_socket;
    QString m_socketHost;
    quint16 m_socketPort = 0;
    QString m_socketProtocol;
    QString m_socketCaFile;
    int m_opened = 0;
    bool m_busy = false;
    bool m_ahead = false;   // the open socket came from connectAhead() and has carried no call yet
    QByteArray m_sentAhead; // the request sent ahead whose reply is unread
};
