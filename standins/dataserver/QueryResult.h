#pragma once

#include <QList>
#include <QString>
#include <QVariant>

// A query result as the database typed it, before it is written as a data set.
struct QueryResult
{
    enum class Tipo
    {
        Inteiro,
        Inteiro64,
        Real,
        Logico,
        Data,
        Hora,
        DataHora,
        Texto
    };
    struct Coluna
    {
        QString nome;
        Tipo tipo = Tipo::Texto;
        int tamanho = 0; // declared size of text columns, 0 when unknown
    };
    QList<Coluna> colunas;
    QList<QVariantList> linhas; // null QVariant = SQL NULL; others already converted to the column's type
};
