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
    explicit TestClient(quint16 porta);

    // Any method by name, for those the proxy has no call for.
    QJsonArray get(const QString &metodo, const QStringList &parametros = {});
    QJsonArray post(const QString &metodo, const QByteArray &corpo);

    TSMClient &proxy() { return *m_proxy; }
    TDSRestConnection &conexao() { return *m_conexao; }
    // Pesquisar as ExecutaConsulta sends it ("%" as "@"), its first data set.
    MemTable pesquisar(const QString &sql);
    QString commandos(const QString &comando);
    QString salvar(const QByteArray &json);
    QString atualizar(const QByteArray &json);
    QString versao();
    QString autoriza(const QString &codFor, const QString &usuario, const QString &cartao,
                     const QString &valor, const QString &msg);

private:
    QJsonArray envia(const QByteArray &verbo, const QByteArray &caminho, const QByteArray *corpo);

    std::unique_ptr<TDSRestConnection> m_conexao;
    std::unique_ptr<TSMClient> m_proxy;
};
