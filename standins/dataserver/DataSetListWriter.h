#pragma once

#include "standins/dataserver/QueryResult.h"
#include "wireformat/MemTable.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>

namespace DataSetListWriter {
// The result element of a Pesquisar reply: a data-set list holding the one result.
QJsonValue escreve(const QueryResult &resultado);
// The same from a data set already written as its binary storage stream.
QJsonValue escreve(const QByteArray &binario);
// The data set of a result as a binary storage stream under the given name.
QByteArray binario(const QueryResult &resultado, const QString &nome);
// The columns of a result as the stream declares them.
QList<MemColumn> colunas(const QList<QueryResult::Coluna> &colunas);
} // namespace DataSetListWriter
