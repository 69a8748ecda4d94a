#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <optional>

// Sits between the client and the stand-in data server and forwards every request, except that a server
// method given a scripted reply answers that text instead (for replies the real server may give and the
// stand-in never does, such as an empty one). Subclasses may script by request through respostaPara.
class ProxyRespostas : public QObject
{
public:
    explicit ProxyRespostas(quint16 portaServidor) : portaServidor_(portaServidor)
    {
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

protected:
    // The scripted text for a request (alvo: its first line); none forwards it to the server.
    virtual std::optional<QString> respostaPara(const QByteArray &alvo)
    {
        for (auto it = respostas.cbegin(); it != respostas.cend(); ++it) {
            if (alvo.contains("/TSM/" + it.key() + "/") || alvo.contains("/TSM/%22" + it.key() + "%22/"))
                return it.value();
        }
        return std::nullopt;
    }

private:
    void recebe(QTcpSocket *cliente)
    {
        QByteArray &pedido = pendentes_[cliente];
        pedido += cliente->readAll();
        const qsizetype fim = pedido.indexOf("\r\n\r\n");
        if (fim < 0)
            return;
        qsizetype tamanho = 0;
        const qsizetype cl = pedido.toLower().indexOf("content-length:");
        if (cl >= 0 && cl < fim)
            tamanho = pedido.mid(cl + 15, pedido.indexOf("\r\n", cl) - cl - 15).trimmed().toLongLong();
        if (pedido.size() < fim + 4 + tamanho)
            return;
        // One request per connection: the server closes after its reply, which ends the relay, and the
        // client opens a new connection for its next call.
        QByteArray completo = pedido;
        completo.replace("Connection: Keep-Alive\r\n", "Connection: close\r\n");
        pendentes_.remove(cliente);

        const QByteArray alvo = completo.left(completo.indexOf("\r\n"));
        const std::optional<QString> roteiro = respostaPara(alvo);
        if (roteiro) {
            const QByteArray corpo =
                QJsonDocument(QJsonObject{{QStringLiteral("result"), QJsonArray{*roteiro}}})
                    .toJson(QJsonDocument::Compact);
            cliente->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                           QByteArray::number(corpo.size()) + "\r\nConnection: close\r\n\r\n" + corpo);
            cliente->disconnectFromHost();
            return;
        }
        auto *servidor = new QTcpSocket(cliente);
        auto *resposta = new QByteArray;
        connect(servidor, &QTcpSocket::connected, servidor,
                [servidor, completo] { servidor->write(completo); });
        connect(servidor, &QTcpSocket::readyRead, servidor,
                [servidor, resposta] { *resposta += servidor->readAll(); });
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
