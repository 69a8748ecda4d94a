#pragma once

#include "DataSetList.h"

#include <QJsonArray>
#include <QString>
#include <QStringList>

// The client side of the tests: REST calls framed as the client frames them, replies read by the client's
// own reply and data-set list readers. Errors arrive as ServerError with the server's text.
class ClienteTeste
{
public:
    explicit ClienteTeste(quint16 porta) : m_porta(porta) {}

    QJsonArray get(const QString &metodo, const QStringList &parametros = {});
    QJsonArray post(const QString &metodo, const QByteArray &corpo);

    MemTable pesquisar(const QString &sql);
    QString commandos(const QString &comando);
    QString salvar(const QByteArray &json);
    QString atualizar(const QByteArray &json);
    QString versao();
    QString autoriza(const QString &codFor, const QString &usuario, const QString &cartao,
                     const QString &valor, const QString &msg);

private:
    QJsonArray envia(const QByteArray &verbo, const QByteArray &caminho, const QByteArray *corpo);
    quint16 m_porta;
};
