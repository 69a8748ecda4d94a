#pragma once

#include "standins/dataserver/Database.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <string>

// One HTTP reply of the REST protocol: 200 with {"result":[...]} or 500 with {"error":"..."}.
struct RestReply
{
    int status = 200;
    std::string body;

    static RestReply result(const QJsonValue &value);
    static RestReply error(const QString &message, int status = 500);
};

// The server class TSM: the methods the client calls, each answering as the REST protocol frames it.
class TsmMethods
{
public:
    // Throws std::runtime_error when the file of --canned-reply cannot be read.
    TsmMethods(Database &database, ServerConfig config);

    // verb: "GET" or "POST"; method: the path's method segment as decoded (a POST name keeps its quotes);
    // parameters: the URL parameters, decoded; body: the request body, read in place (hand it over with
    // std::move so that it is neither copied nor held longer than its parsing).
    RestReply call(const QString &verb, const QString &method, const QStringList &parameters,
                   QByteArray body);

    // The server's own rules for Exec_Autoriza_Solavi; the reply text.
    QString authorize(const QString &supplierCode, const QString &user, const QString &card,
                      const QString &value, const QString &installment, const QString &msg);

    // The name a request addresses, after the protocol's verb prefix rules ("updateX" for an unquoted POST).
    static QString serverName(const QString &verb, const QString &method);

private:
    RestReply pesquisar(const QStringList &parameters);
    RestReply commandosSqls(QByteArray body);
    RestReply save(QByteArray body, bool update);

    Database &m_database;
    ServerConfig m_config;
    std::string m_cannedReply; // the body of --canned-reply
};
