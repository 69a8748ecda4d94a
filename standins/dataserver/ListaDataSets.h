#pragma once

#include "Resultado.h"

#include <QJsonValue>

namespace ListaDataSets {
// The result element of a Pesquisar reply: a data-set list holding the one result.
QJsonValue escreve(const Resultado &resultado);
} // namespace ListaDataSets
