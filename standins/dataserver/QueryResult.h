#pragma once

#include <QList>
#include <QString>
#include <QVariant>

// A query result as the database typed it, before it is written as a data set.
struct QueryResult
{
    enum class Type
    {
        Integer,
        Integer64,
        Real,
        Boolean,
        Date,
        Time,
        DateTime,
        Text
    };
    struct Column
    {
        QString name;
        Type type = Type::Text;
        int size = 0; // declared size of text columns, 0 when unknown
    };
    QList<Column> columns;
    QList<QVariantList> rows; // null QVariant = SQL NULL; others already converted to the column's type
};
