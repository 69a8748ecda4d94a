#pragma once

#include "Resultado.h"

#include <MemTable.h>

#include <QByteArray>
#include <QJsonValue>
#include <QList>

namespace ListaDataSets {
// The result element of a Pesquisar reply: a data-set list holding the one result.
QJsonValue escreve(const Resultado &resultado);
// The same from a data set already written as its binary storage stream.
QJsonValue escreve(const QByteArray &binario);
// The data set of a result as a binary storage stream under the given name.
QByteArray binario(const Resultado &resultado, const QString &nome);
// The columns of a result as the stream declares them.
QList<MemColumn> colunas(const QList<Resultado::Coluna> &colunas);
} // namespace ListaDataSets
