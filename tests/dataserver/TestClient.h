#pragma once

#include "client/serverlink/RestConnection.h"
#include "client/serverlink/UCC.h"
#include "wireformat/DataSetList.h"

#include <QJsonArray>
#include <QString>
#include <QStringList>

#include <memory>

// The client side of the tests: the client's own server link (REST connection and TSM proxy) pointed at the
// server under test. Errors arrive as ServerError with the server's text.
class TestClient
{
public:
    explicit TestClient(quint16 port);

    // Any method by name, for those the proxy has no call for.
    QJsonArray get(const QString &method, const QStringList &parameters = {});
    QJsonArray post(const QString &method, const QByteArray &body);

    TSMClient &proxy() { return *m_proxy; }
    TDSRestConnection &connection() { return *m_connection; }
    // Pesquisar as ExecutaConsulta sends it ("%" as "@"), its first data set.
    MemTable search(const QString &sql);
    QString runCommand(const QString &command);
    QString save(const QByteArray &json);
    QString update(const QByteArray &json);
    QString version();
    QString authorize(const QString &supplierCode, const QString &user, const QString &card,
                      const QString &value, const QString &msg);

private:
    QJsonArray submit(const QByteArray &verb, const QByteArray &path, const QByteArray *body);

    std::unique_ptr<TDSRestConnection> m_connection;
    std::unique_ptr<TSMClient> m_proxy;
};
