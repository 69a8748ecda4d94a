#pragma once

#include "Banco.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// One HTTP reply of the REST protocol: 200 with {"result":[...]} or 500 with {"error":"..."}.
struct RespostaRest
{
    int status = 200;
    QByteArray corpo;

    static RespostaRest resultado(const QJsonValue &valor);
    static RespostaRest erro(const QString &mensagem, int status = 500);
};

// The server class TSM: the methods the client calls, each answering as the REST protocol frames it.
class MetodosTSM
{
public:
    MetodosTSM(Banco &banco, ServerConfig config);

    // verbo: "GET" or "POST"; metodo: the path's method segment as decoded (a POST name keeps its quotes);
    // parametros: the URL parameters, decoded; corpo: the request body.
    RespostaRest chama(const QString &verbo, const QString &metodo, const QStringList &parametros,
                       const QByteArray &corpo);

    // The server's own rules for Exec_Autoriza_Solavi; the reply text.
    QString autoriza(const QString &codFor, const QString &usuario, const QString &cartao,
                     const QString &valor, const QString &parcela, const QString &msg);

    // The name a request addresses, after the protocol's verb prefix rules ("updateX" for an unquoted POST).
    static QString nomeServidor(const QString &verbo, const QString &metodo);

private:
    RespostaRest pesquisar(const QStringList &parametros);
    RespostaRest commandosSqls(const QByteArray &corpo);
    RespostaRest salva(const QByteArray &corpo, bool atualiza);

    Banco &m_banco;
    ServerConfig m_config;
};
