/*
 * Derives a registry's grid fields and key columns from its record metadata once, in the
 * constructor. It then builds the SQL for the list, highest-code, existence and delete steps from
 * them.
 */
#include "client/registries/RegistryDefinition.h"

#include "common/uFuncoes.h"

#include <QStringList>

#include <algorithm>

RegistryDefinition::RegistryDefinition(const RecordClass &recordClass, NextCode nextCodeRule)
    : record(recordClass), nextCode(nextCodeRule)
{
    QList<const RecordProperty *> shown;
    QStringList keys;
    for (const RecordProperty &p : record.properties) {
        // Only properties with a grid position of 0 or more appear in the grid, sorted afterwards
        // by that position.
        if (p.grid.position >= 0)
            shown.append(&p);
        if (p.isKey())
            keys.append(p.column);
        // If several properties are flagged as the name, the last one wins.
        if (p.grid.isName)
            nameColumn = p.column;
    }
    std::sort(shown.begin(), shown.end(), [](const RecordProperty *a, const RecordProperty *b) {
        return a->grid.position < b->grid.position;
    });
    for (const RecordProperty *p : shown) {
        // Integer columns get width 0; the others keep their grid width.
        if (p->type == PropertyType::Integer)
            fields.append({p->column, FieldType::Integer, 0});
        else
            fields.append({p->column, FieldType::String, p->grid.width});
    }
    // Keys come in property order: the first is the company column, the last the code column, and
    // a single key fills both. With no key, both stay empty.
    if (!keys.isEmpty()) {
        companyColumn = keys.first();
        codeColumn = keys.last();
    }
}

QString RegistryDefinition::listSql(const QString &company, const QString &search) const
{
    QString sql = QStringLiteral("select * from %1 where %2 = %3")
                      .arg(record.tableName(), companyColumn, Aspas(company));
    // An empty search drops the like clause and lists the whole company; otherwise the name must
    // contain the search, e.g. "SIL" becomes %SIL%.
    if (!search.isEmpty())
        sql += QStringLiteral(" and %1 like %2")
                   .arg(nameColumn, Aspas(QLatin1Char('%') + search + QLatin1Char('%')));
    return sql + QStringLiteral(" order by ") + nameColumn;
}

QString RegistryDefinition::highestCodeSql(const QString &company) const
{
    // UCODIGO is the column a NextCode rule reads.
    return QStringLiteral("select max(%1) as UCODIGO from %2 where %3 = %4")
        .arg(codeColumn, record.tableName(), companyColumn, Aspas(company));
}

QString RegistryDefinition::existsSql(const TFuncoes_BD &row) const
{
    // Counts rows matching the row's key; the count is read from column N.
    return QStringLiteral("select count(*) as N from %1 where %2")
        .arg(record.tableName(), record.keyCondition(row));
}

QString RegistryDefinition::deleteSql(const TFuncoes_BD &row) const
{
    return QStringLiteral("delete from %1 where %2").arg(record.tableName(), record.keyCondition(row));
}
