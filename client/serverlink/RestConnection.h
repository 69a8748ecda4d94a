#pragma once

#include "HttpResponse.h"

#include <QByteArray>
#include <QString>

#include <memory>

class QTcpSocket;

// The REST connection of the data module (Conexao): where the server is and how long to wait. Each call opens
// its own HTTP connection and closes it; no session identifier is kept. Calls are synchronous: while one
// waits, a local event loop runs that repaints but takes no user input, and a second call attempted meanwhile
// (from a timer or a repaint) throws ServerError instead of being sent.
class TDSRestConnection
{
public:
    QString Protocol = QStringLiteral("http"); // "https": TLS, the server's certificate verified
    QString CaFile; // PEM certificate authorities for https; empty: the system's store
    QString Host = QStringLiteral("127.0.0.1");
    quint16 Port = 540;
    QString UrlPath = QStringLiteral("datasnap/rest/");
    int ConnectTimeout = 60000; // ms
    int ReadTimeout = 60000;    // ms

    // Sends one request; target is the path after the context ("TSM/Versao/..." plus any "?filter").
    HttpResponse execute(const QByteArray &verb, const QByteArray &target, const QByteArray &accept,
                         const QByteArray *body);

    // The request bytes execute() sends, for tests and tools.
    QByteArray requestBytes(const QByteArray &verb, const QByteArray &target, const QByteArray &accept,
                            const QByteArray *body) const;

    bool busy() const { return m_busy; }

private:
    // The socket of one call, plain or TLS as Protocol says (throws ServerError when TLS cannot be set up),
    // and its connection to Host:Port. A certificate that fails verification ends the connection with
    // errorOccurred(SslHandshakeFailedError); connectionFailure() words every failure for the operator.
    std::unique_ptr<QTcpSocket> createSocket() const;
    void connectSocket(QTcpSocket &socket) const;
    QString connectionFailure(const QTcpSocket &socket) const;

    bool m_busy = false;
};
