#pragma once

#include "client/registries/UClass_Atributos.h"
#include "wireformat/MemTable.h"

class DataSet;

// What a registry is: its record type, and how the code after the company's highest one is proposed. The
// rest comes from the record's metadata: the list grid's fields in grid order, the company and code columns
// of the key (its first and last key properties) and the name column (searched, ordered by, required on
// save).
struct RegistryDefinition
{
    // From the table of the highest-code query (its column UCODIGO); a null leaves the code to the operator.
    using NextCode = QVariant (*)(const DataSet &highest);

    RegistryDefinition(const RecordClass &recordClass, NextCode nextCodeRule);

    const RecordClass &record;
    QList<MemColumn> fields;
    QString companyColumn;
    QString codeColumn;
    QString nameColumn;
    NextCode nextCode = nullptr;

    // SQL of the shared steps; values enter as quoted literals, integers as numbers.
    QString listSql(const QString &company, const QString &search) const;
    QString highestCodeSql(const QString &company) const;
    QString existsSql(const TFuncoes_BD &row) const;
    QString deleteSql(const TFuncoes_BD &row) const;
};
