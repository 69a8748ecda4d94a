#include "standins/dataserver/DataSetListWriter.h"

#include "wireformat/BinaryStorage.h"
#include "wireformat/DataSetList.h"

namespace {
FieldType tipoCampo(QueryResult::Tipo tipo)
{
    switch (tipo) {
    case QueryResult::Tipo::Inteiro:
        return FieldType::Integer;
    case QueryResult::Tipo::Inteiro64:
        return FieldType::LargeInt;
    case QueryResult::Tipo::Real:
        return FieldType::Float;
    case QueryResult::Tipo::Logico:
        return FieldType::Boolean;
    case QueryResult::Tipo::Data:
        return FieldType::Date;
    case QueryResult::Tipo::Hora:
        return FieldType::Time;
    case QueryResult::Tipo::DataHora:
        return FieldType::DateTime;
    case QueryResult::Tipo::Texto:
        break;
    }
    return FieldType::String;
}
} // namespace

namespace DataSetListWriter {

QList<MemColumn> colunas(const QList<QueryResult::Coluna> &colunas)
{
    QList<MemColumn> r;
    r.reserve(colunas.size());
    for (const QueryResult::Coluna &c : colunas)
        r.append(MemColumn{c.nome, tipoCampo(c.tipo), c.tamanho});
    return r;
}

QByteArray binario(const QueryResult &resultado, const QString &nome)
{
    BinaryStorageWriter escritor(colunas(resultado.colunas), nome);
    for (const QVariantList &linha : resultado.linhas)
        escritor.appendRow(linha.constData());
    return escritor.finish();
}

QJsonValue escreve(const QueryResult &resultado)
{
    return escreve(binario(resultado, QStringLiteral("Consulta")));
}

QJsonValue escreve(const QByteArray &binario)
{
    // Level 1: on a 50,000-row result a quarter of level 6's time for a sixth more bytes (see the benchmark).
    return writeDataSetList(QList<NamedStream>{{QStringLiteral("Consulta"), binario}}, 1);
}

} // namespace DataSetListWriter
