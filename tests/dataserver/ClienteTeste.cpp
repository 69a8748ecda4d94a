/*
 * Sends the server's REST calls over a plain QNetworkAccessManager and turns the replies into JSON
 * results, data-set tables or text. get and post build the TSM path, with post quoting the method
 * name as %22…%22. envia sends that path to the local port with fixed headers, blocks in a local
 * event loop until the reply ends, and hands an HttpResponse to restResult. The typed helpers take
 * element 0 of that result: pesquisar reads it as a data-set list, and the others read it as a
 * string.
 */
#include "ClienteTeste.h"

#include "HttpResponse.h"
#include "ServerError.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace {
QByteArray segmento(const QString &texto)
{
    // Everything but the unreserved characters is escaped, so "/", "?" and "%" travel inside one segment.
    return QUrl::toPercentEncoding(texto);
}
} // namespace

QJsonArray ClienteTeste::envia(const QByteArray &verbo, const QByteArray &caminho, const QByteArray *corpo)
{
    QNetworkAccessManager rede;
    // fromEncoded keeps the segments' escapes as they are; parsing the path as plain text would
    // escape their '%' a second time.
    const QUrl url =
        QUrl::fromEncoded("http://127.0.0.1:" + QByteArray::number(m_porta) + "/datasnap/rest/" + caminho);
    QNetworkRequest req(url);
    req.setRawHeader("Accept", "application/JSON");
    req.setRawHeader("Content-Type", "text/plain;charset=UTF-8");
    req.setRawHeader("If-Modified-Since", "Mon, 1 Oct 1990 05:00:00 GMT");
    // A reply that sends nothing for 60 s is aborted, which ends the loop below with a network
    // error.
    req.setTransferTimeout(60000);
    QNetworkReply *reply =
        corpo ? rede.sendCustomRequest(req, verbo, *corpo) : rede.sendCustomRequest(req, verbo);
    // Blocks the caller until finished fires; the manager and the loop are locals, so each call
    // stands alone.
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    HttpResponse resposta;
    resposta.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    for (const auto &par : reply->rawHeaderPairs())
        resposta.headers.append(par);
    resposta.body = reply->readAll();
    // Only a failure with no HTTP status counts as a transport error; a reply with a status, error
    // or not, goes to restResult with its body.
    const QString erroRede =
        reply->error() != QNetworkReply::NoError && resposta.status == 0 ? reply->errorString() : QString();
    reply->deleteLater();
    if (!erroRede.isEmpty())
        throw ServerError(erroRede);
    return restResult(resposta);
}

QJsonArray ClienteTeste::get(const QString &metodo, const QStringList &parametros)
{
    // Each parameter is its own encoded segment followed by "/": method "Versao" with no
    // parameters gives "TSM/Versao/".
    QByteArray caminho = "TSM/" + segmento(metodo) + "/";
    for (const QString &p : parametros)
        caminho += segmento(p) + "/";
    return envia("GET", caminho, nullptr);
}

QJsonArray ClienteTeste::post(const QString &metodo, const QByteArray &corpo)
{
    return envia("POST", "TSM/%22" + segmento(metodo) + "%22/", &corpo);
}

MemTable ClienteTeste::pesquisar(const QString &sql)
{
    QString texto = sql;
    // '%' travels as '@', which the server reads as the LIKE wildcard.
    texto.replace(QLatin1Char('%'), QLatin1Char('@'));
    const QJsonArray r = get(QStringLiteral("Pesquisar"), {texto});
    const DataSetList lista = readDataSetList(r.at(0));
    // An empty list is raised as a ServerError, so callers see one kind of failure.
    if (lista.isEmpty())
        throw ServerError(QStringLiteral("lista de data sets vazia"));
    return lista.first().table;
}

QString ClienteTeste::commandos(const QString &comando)
{
    QJsonObject o;
    o.insert(QStringLiteral("COMANDO"), comando);
    // The command travels as the compact JSON object {"COMANDO": comando}, and the first element
    // of the reply is the server's text.
    return post(QStringLiteral("Commandos_SQLs"), QJsonDocument(o).toJson(QJsonDocument::Compact))
        .at(0)
        .toString();
}

QString ClienteTeste::salvar(const QByteArray &json)
{
    return post(QStringLiteral("Salvar"), json).at(0).toString();
}

QString ClienteTeste::atualizar(const QByteArray &json)
{
    return post(QStringLiteral("Atualizar"), json).at(0).toString();
}

QString ClienteTeste::versao()
{
    return get(QStringLiteral("Versao")).at(0).toString();
}

QString ClienteTeste::autoriza(const QString &codFor, const QString &usuario, const QString &cartao,
                               const QString &valor, const QString &msg)
{
    return get(QStringLiteral("Exec_Autoriza_Solavi"),
               {codFor, usuario, cartao, valor, QStringLiteral("1"), msg})
        .at(0)
        .toString();
}
