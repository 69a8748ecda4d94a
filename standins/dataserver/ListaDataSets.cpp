/*
 * Turns a Resultado into the client's data-set form. Each column's type is mapped to a storage
 * field type. The rows are written into one binary storage stream, and that stream is wrapped as
 * the single entry of a data-set list for the reply.
 */
#include "ListaDataSets.h"

#include <BinaryStorage.h>
#include <DataSetList.h>

namespace {
// Texto breaks out of the switch to share the String fallback below. Any value outside the listed
// enumerators ends there too.
FieldType tipoCampo(Resultado::Tipo tipo)
{
    switch (tipo) {
    case Resultado::Tipo::Inteiro:
        return FieldType::Integer;
    case Resultado::Tipo::Inteiro64:
        return FieldType::LargeInt;
    case Resultado::Tipo::Real:
        return FieldType::Float;
    case Resultado::Tipo::Logico:
        return FieldType::Boolean;
    case Resultado::Tipo::Data:
        return FieldType::Date;
    case Resultado::Tipo::Hora:
        return FieldType::Time;
    case Resultado::Tipo::DataHora:
        return FieldType::DateTime;
    case Resultado::Tipo::Texto:
        break;
    }
    return FieldType::String;
}
} // namespace

namespace ListaDataSets {

QList<MemColumn> colunas(const QList<Resultado::Coluna> &colunas)
{
    QList<MemColumn> r;
    r.reserve(colunas.size());
    for (const Resultado::Coluna &c : colunas)
        r.append(MemColumn{c.nome, tipoCampo(c.tipo), c.tamanho});
    return r;
}

// Each row is handed to the writer as a pointer to its first value, in column order.
QByteArray binario(const Resultado &resultado, const QString &nome)
{
    BinaryStorageWriter escritor(colunas(resultado.colunas), nome);
    for (const QVariantList &linha : resultado.linhas)
        escritor.appendRow(linha.constData());
    return escritor.finish();
}

// Builds the stream under the name Consulta, the same name the list entry receives in the overload
// below.
QJsonValue escreve(const Resultado &resultado)
{
    return escreve(binario(resultado, QStringLiteral("Consulta")));
}

QJsonValue escreve(const QByteArray &binario)
{
    // Level 1: on a 50,000-row result a quarter of level 6's time for a sixth more bytes (see the benchmark).
    return writeDataSetList(QList<NamedStream>{{QStringLiteral("Consulta"), binario}}, 1);
}

} // namespace ListaDataSets
