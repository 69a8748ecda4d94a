#pragma once

#include "standins/dataserver/Database.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// One HTTP reply of the REST protocol: 200 with {"result":[...]} or 500 with {"error":"..."}.
struct RestReply
{
    int status = 200;
    QByteArray corpo;

    static RestReply resultado(const QJsonValue &valor);
    static RestReply erro(const QString &mensagem, int status = 500);
};

// The server class TSM: the methods the client calls, each answering as the REST protocol frames it.
class TsmMethods
{
public:
    TsmMethods(Database &banco, ServerConfig config);

    // verbo: "GET" or "POST"; metodo: the path's method segment as decoded (a POST name keeps its quotes);
    // parametros: the URL parameters, decoded; corpo: the request body, read in place (hand it over with
    // std::move so that it is neither copied nor held longer than its parsing).
    RestReply chama(const QString &verbo, const QString &metodo, const QStringList &parametros,
                    QByteArray corpo);

    // The server's own rules for Exec_Autoriza_Solavi; the reply text.
    QString autoriza(const QString &codFor, const QString &usuario, const QString &cartao,
                     const QString &valor, const QString &parcela, const QString &msg);

    // The name a request addresses, after the protocol's verb prefix rules ("updateX" for an unquoted POST).
    static QString nomeServidor(const QString &verbo, const QString &metodo);

private:
    RestReply pesquisar(const QStringList &parametros);
    RestReply commandosSqls(QByteArray corpo);
    RestReply salva(QByteArray corpo, bool atualiza);

    Database &m_banco;
    ServerConfig m_config;
};
