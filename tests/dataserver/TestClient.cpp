#include "tests/dataserver/TestClient.h"

#include "wireformat/HttpResponse.h"
#include "wireformat/ServerError.h"

#include <QJsonObject>

TestClient::TestClient(quint16 porta) : m_conexao(std::make_unique<TDSRestConnection>())
{
    m_conexao->Host = QStringLiteral("127.0.0.1");
    m_conexao->Port = porta;
    m_conexao->ConnectTimeout = 10000;
    m_conexao->ReadTimeout = 60000;
    m_proxy = std::make_unique<TSMClient>(m_conexao.get(), true);
}

QJsonArray TestClient::envia(const QByteArray &verbo, const QByteArray &caminho, const QByteArray *corpo)
{
    return restResult(m_conexao->execute(verbo, caminho, "application/JSON", corpo));
}

QJsonArray TestClient::get(const QString &metodo, const QStringList &parametros)
{
    QByteArray caminho = "TSM/" + encodeUrlSegment(metodo) + "/";
    for (const QString &p : parametros)
        caminho += encodeUrlSegment(p) + "/";
    return envia("GET", caminho, nullptr);
}

QJsonArray TestClient::post(const QString &metodo, const QByteArray &corpo)
{
    return envia("POST", "TSM/%22" + encodeUrlSegment(metodo) + "%22/", &corpo);
}

MemTable TestClient::pesquisar(const QString &sql)
{
    QString texto = sql;
    texto.replace(QLatin1Char('%'), QLatin1Char('@'));
    const DataSetList *lista = m_proxy->Pesquisar(texto);
    if (!lista || lista->isEmpty())
        throw ServerError(QStringLiteral("resposta sem lista de data sets"));
    return lista->first().table;
}

QString TestClient::commandos(const QString &comando)
{
    return m_proxy->Commandos_SQLs(QJsonObject{{QStringLiteral("COMANDO"), comando}});
}

QString TestClient::salvar(const QByteArray &json)
{
    return m_proxy->Salvar(JsonText::fromText(json));
}

QString TestClient::atualizar(const QByteArray &json)
{
    return m_proxy->Atualizar(JsonText::fromText(json));
}

QString TestClient::versao()
{
    return m_proxy->Versao();
}

QString TestClient::autoriza(const QString &codFor, const QString &usuario, const QString &cartao,
                             const QString &valor, const QString &msg)
{
    return m_proxy->Exec_Autoriza_Solavi(codFor, usuario, cartao, valor, QStringLiteral("1"), msg);
}
