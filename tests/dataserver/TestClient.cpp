/*
 * Drives the server through the client's own server link. The constructor points a
 * TDSRestConnection at the local port and builds the TSMClient proxy on it, and the typed calls go
 * through that proxy. get and post reach any method by name on the same connection, and submit
 * hands the connection's reply to restResult.
 */
#include "tests/dataserver/TestClient.h"

#include "wireformat/HttpResponse.h"
#include "wireformat/ServerError.h"

#include <QJsonObject>

// m_connection is declared before m_proxy, so the proxy, which is given a raw pointer to the
// connection, is destroyed first.
TestClient::TestClient(quint16 port) : m_connection(std::make_unique<TDSRestConnection>())
{
    m_connection->Host = QStringLiteral("127.0.0.1");
    m_connection->Port = port;
    m_connection->ConnectTimeout = 10000;
    m_connection->ReadTimeout = 60000;
    m_proxy = std::make_unique<TSMClient>(m_connection.get(), true);
}

QJsonArray TestClient::submit(const QByteArray &verb, const QByteArray &path, const QByteArray *body)
{
    return restResult(m_connection->execute(verb, path, "application/JSON", body));
}

QJsonArray TestClient::get(const QString &method, const QStringList &parameters)
{
    // Each parameter is one encoded segment followed by "/"; "Versao" with no parameters gives
    // "TSM/Versao/".
    QByteArray path = "TSM/" + encodeUrlSegment(method) + "/";
    for (const QString &p : parameters)
        path += encodeUrlSegment(p) + "/";
    return submit("GET", path, nullptr);
}

QJsonArray TestClient::post(const QString &method, const QByteArray &body)
{
    // The quotes around the method name go as %22, the form the server's POST paths take.
    return submit("POST", "TSM/%22" + encodeUrlSegment(method) + "%22/", &body);
}

MemTable TestClient::search(const QString &sql)
{
    QString text = sql;
    // '%' travels as '@' here too. A null list and an empty list both become ServerError before
    // the first table is taken.
    text.replace(QLatin1Char('%'), QLatin1Char('@'));
    const DataSetList *list = m_proxy->Pesquisar(text);
    if (!list || list->isEmpty())
        throw ServerError(QStringLiteral("resposta sem lista de data sets"));
    return list->first().table;
}

QString TestClient::runCommand(const QString &command)
{
    // The command is wrapped as {"COMANDO": command}, the body form that bodyForms shows the
    // server accepts.
    return m_proxy->Commandos_SQLs(QJsonObject{{QStringLiteral("COMANDO"), command}});
}

QString TestClient::save(const QByteArray &json)
{
    return m_proxy->Salvar(JsonText::fromText(json));
}

QString TestClient::update(const QByteArray &json)
{
    return m_proxy->Atualizar(JsonText::fromText(json));
}

QString TestClient::version()
{
    return m_proxy->Versao();
}

QString TestClient::authorize(const QString &supplierCode, const QString &user, const QString &card,
                              const QString &value, const QString &msg)
{
    return m_proxy->Exec_Autoriza_Solavi(supplierCode, user, card, value, QStringLiteral("1"), msg);
}
