#include "ListaDataSets.h"

#include "DataSetList.h"

namespace {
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

QJsonValue escreve(const Resultado &resultado)
{
    DataSetList lista;
    lista.append(NamedTable{QStringLiteral("Consulta"), MemTable()});
    MemTable &tabela = lista.back().table;
    for (const Resultado::Coluna &c : resultado.colunas)
        tabela.addColumn(c.nome, tipoCampo(c.tipo), c.tamanho);
    for (const QVariantList &linha : resultado.linhas)
        tabela.appendRow(linha);
    return writeDataSetList(lista);
}

} // namespace ListaDataSets
