/*
 * Forwards HTTP requests from the client to a data server on portaServidor_, unless the request
 * line names a method found in respostas. respostas should be filled before requests arrive. The
 * constructor listens on a localhost port that the system picks, and porta() reports it. Each
 * accepted socket feeds recebe, which gathers that socket's bytes in pendentes_ until the headers
 * and the body are complete. A scripted method is answered at once with {"result":[text]} and the
 * connection is closed. Any other request is sent whole to the server, and its reply is relayed
 * once the server closes.
 */
#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>

// Sits between the client and the stand-in data server and forwards every request, except that a server
// method given a scripted reply answers that text instead (for replies the real server may give and the
// stand-in never does, such as an empty one).
class ProxyRespostas : public QObject
{
    Q_OBJECT
public:
    explicit ProxyRespostas(quint16 portaServidor) : portaServidor_(portaServidor)
    {
        // Port 0 lets the system choose; the result of listen is not checked.
        servidor_.listen(QHostAddress::LocalHost, 0);
        connect(&servidor_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = servidor_.nextPendingConnection()) {
                s->setParent(this);
                connect(s, &QTcpSocket::readyRead, this, [this, s] { recebe(s); });
            }
        });
    }

    quint16 porta() const { return servidor_.serverPort(); }

    // Method name (as in the path, e.g. "Salvar", "Commandos_SQLs") to the text it answers.
    QHash<QByteArray, QString> respostas;

private:
    void recebe(QTcpSocket *cliente)
    {
        // operator[] creates an empty buffer the first time a socket is seen.
        QByteArray &pedido = pendentes_[cliente];
        pedido += cliente->readAll();
        const qsizetype fim = pedido.indexOf("\r\n\r\n");
        if (fim < 0)
            return;
        qsizetype tamanho = 0;
        // Lowercasing matches the header in any case; a match past the blank line is ignored, and
        // no header means no body.
        const qsizetype cl = pedido.toLower().indexOf("content-length:");
        if (cl >= 0 && cl < fim)
            tamanho = pedido.mid(cl + 15, pedido.indexOf("\r\n", cl) - cl - 15).trimmed().toLongLong();
        if (pedido.size() < fim + 4 + tamanho)
            return;
        // Copied before the entry is removed, because pedido refers into pendentes_.
        const QByteArray completo = pedido;
        pendentes_.remove(cliente);

        const QByteArray alvo = completo.left(completo.indexOf("\r\n"));
        for (auto it = respostas.cbegin(); it != respostas.cend(); ++it) {
            // Key "Salvar" matches "/TSM/Salvar/" or the quoted form "/TSM/%22Salvar%22/".
            if (!alvo.contains("/TSM/" + it.key() + "/") && !alvo.contains("/TSM/%22" + it.key() + "%22/"))
                continue;
            const QByteArray corpo =
                QJsonDocument(QJsonObject{{QStringLiteral("result"), QJsonArray{it.value()}}})
                    .toJson(QJsonDocument::Compact);
            cliente->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                           QByteArray::number(corpo.size()) + "\r\nConnection: close\r\n\r\n" + corpo);
            cliente->disconnectFromHost();
            return;
        }
        // Parented to the client socket, so it is deleted along with it.
        auto *servidor = new QTcpSocket(cliente);
        auto *resposta = new QByteArray;
        connect(servidor, &QTcpSocket::connected, servidor,
                [servidor, completo] { servidor->write(completo); });
        connect(servidor, &QTcpSocket::readyRead, servidor,
                [servidor, resposta] { *resposta += servidor->readAll(); });
        // The reply is written only when the server disconnects, so this relies on the server
        // closing its end. resposta is freed here.
        connect(servidor, &QTcpSocket::disconnected, cliente, [cliente, servidor, resposta] {
            *resposta += servidor->readAll();
            cliente->write(*resposta);
            delete resposta;
            cliente->disconnectFromHost();
        });
        servidor->connectToHost(QHostAddress::LocalHost, portaServidor_);
    }

    QTcpServer servidor_;
    quint16 portaServidor_;
    QHash<QTcpSocket *, QByteArray> pendentes_;
};
