#pragma once

#include "wireformat/MemColumns.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

QString fieldTypeName(FieldType type);

struct MemColumn
{
    QString name;
    FieldType type = FieldType::String;
    int size = 0; // characters for text columns, 0 when unknown
};

using MemRow = QList<QVariant>;

// A table of named, typed columns and their rows, as a decoder fills it and a writer reads it. Values are
// held by column (MemStore: one typed array per column, text in one buffer, nulls in bits), so a loaded
// result costs about what its values take and a reader goes through them without a QVariant per cell
// (columnView). Columns are found by case-insensitive name. Copies share the stored values until one of them
// changes. No cursor and no notifications: the client's data set adds them.
class MemTable
{
public:
    MemTable();
    MemTable(const MemTable &other) = default;
    MemTable(MemTable &&other) noexcept;
    MemTable &operator=(const MemTable &other) = default;
    MemTable &operator=(MemTable &&other) noexcept;
    ~MemTable() = default;

    void addColumn(const QString &name, FieldType type, int size = 0);
    void addColumn(const MemColumn &column);
    const QList<MemColumn> &columns() const { return m_columns; }
    int columnCount() const { return int(m_columns.size()); }
    // Index of a column by case-insensitive name, -1 when there is none.
    int columnIndex(const QString &name) const;
    // The same; an unknown name throws ServerError.
    int requireColumn(const QString &name) const;
    // Appends a row at the end; values are converted to the columns' types (throws ServerError when one
    // cannot be).
    void appendRow(const MemRow &row);
    // Every row as a list of values (date-times here are held as Qt::UTC; cell() gives them as local time).
    // Built on demand from the columns and kept until the table changes: for tests and small tables; code
    // that reads many cells uses columnView.
    const QList<MemRow> &rows() const;
    int rowCount() const { return m_store->rows(); }
    bool isEmpty() const { return rowCount() == 0; }
    QVariant cell(int row, int column) const;
    // textOf(cell(row, column)) read from the column without a QVariant: what a grid shows.
    QString cellText(int row, int column) const;
    // Direct typed reads of one column (see MemColumnView); valid until the table changes.
    MemColumnView columnView(int column) const { return {m_store.get(), column}; }
    // Replaces columns and rows at once (a loaded result).
    void load(const QList<MemColumn> &columns, const QList<MemRow> &rows);
    // The same from filled columns (a decoder); the store's column types must match.
    void load(const QList<MemColumn> &columns, std::shared_ptr<MemStore> store);
    // clearRows() drops the rows and keeps the columns; clear() drops both.
    void clearRows();
    void clear();

    // Rows as stored, for an edit buffer: values already in their column's type (normalized), date-times
    // as Qt::UTC.
    MemRow storedRow(int row) const;
    // Returns the new row's index.
    int appendStoredRow(const MemRow &values);
    void setStoredRow(int row, const MemRow &values);
    void removeRow(int row);
    // Rows in the given order (a permutation of 0..rowCount-1).
    void permuteRows(const std::vector<int> &order);

    // Value conversions shared with the codecs.
    static QVariant normalized(const QVariant &value, FieldType type);
    static QString textOf(const QVariant &value, FieldType type);
    // Typed reads of a column's value (as cell() gives it); a null reads as zero, false or an invalid
    // date-time, a value that does not convert throws ServerError.
    static qint32 toInteger(const QVariant &value, FieldType type);
    static qint64 toLargeInt(const QVariant &value, FieldType type);
    static double toFloat(const QVariant &value, FieldType type);
    static bool toBoolean(const QVariant &value, FieldType type);
    static QDateTime toDateTime(const QVariant &value, FieldType type);

private:
    // The store, made this table's own before a change (copies share it until then).
    MemStore &writableStore();
    void resetStore();

    QList<MemColumn> m_columns;
    std::shared_ptr<MemStore> m_store;
    mutable std::shared_ptr<QList<MemRow>> m_rowsCache;
};
