/*
 * Keeps column descriptions in m_columns and the values in a MemStore that copies of the table
 * share through a shared pointer. Each change either goes through writableStore, which gives this
 * table its own store before it is touched, or replaces the store outright, and each of those
 * paths drops the cached row list that rows() builds. A moved-from table is left with no columns
 * and an empty store, so rowCount() and the other reads still have a store to look at. The load
 * overloads replace columns and values together, so the store's layout follows m_columns.
 */
#include "wireformat/MemTable.h"

#include "wireformat/ServerError.h"

#include <algorithm>

namespace {

// Builds a store with no rows and one column per MemColumn, in the same order and with the same
// types, so column index i in the store matches m_columns.at(i).
std::shared_ptr<MemStore> emptyStore(const QList<MemColumn> &columns)
{
    std::vector<FieldType> types;
    types.reserve(size_t(columns.size()));
    for (const MemColumn &c : columns)
        types.push_back(c.type);
    return std::make_shared<MemStore>(types);
}

} // namespace

MemTable::MemTable() : m_store(std::make_shared<MemStore>()) {}

// The source's store is rebuilt after the move rather than left null, because rowCount() and
// cell() dereference m_store without a check.
MemTable::MemTable(MemTable &&other) noexcept
    : m_columns(std::move(other.m_columns)), m_store(std::move(other.m_store)),
      m_rowsCache(std::move(other.m_rowsCache))
{
    other.m_columns.clear();
    other.resetStore();
}

MemTable &MemTable::operator=(MemTable &&other) noexcept
{
    // Without this guard a self-move would move the members onto themselves and then clear them,
    // emptying the table.
    if (this != &other) {
        m_columns = std::move(other.m_columns);
        m_store = std::move(other.m_store);
        m_rowsCache = std::move(other.m_rowsCache);
        other.m_columns.clear();
        other.resetStore();
    }
    return *this;
}

MemStore &MemTable::writableStore()
{
    // Any change makes the cached rows stale, so the cache is dropped before the store is touched.
    m_rowsCache.reset();
    // A count above one means another table copy, or another holder of the pointer, still reads
    // this store; it is deep-copied so that, after t2 = t1 and t2.removeRow(0), t1 keeps its row.
    if (m_store.use_count() > 1)
        m_store = std::make_shared<MemStore>(*m_store);
    return *m_store;
}

void MemTable::resetStore()
{
    m_rowsCache.reset();
    // The new store takes its column types from m_columns, so clearRows() keeps the layout and
    // clear() empties m_columns before calling this.
    m_store = emptyStore(m_columns);
}

void MemTable::addColumn(const QString &name, FieldType type, int size)
{
    addColumn(MemColumn{name, type, size});
}

void MemTable::addColumn(const MemColumn &column)
{
    // The store gains its column before m_columns does, keeping the two column counts in step.
    writableStore().addColumn(column.type);
    m_columns.append(column);
}

int MemTable::columnIndex(const QString &name) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        // Compared case-insensitively, so "Nome" finds a column named "NOME"; with duplicate names
        // the first one wins.
        if (m_columns.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int MemTable::requireColumn(const QString &name) const
{
    const int i = columnIndex(name);
    if (i < 0)
        throw ServerError(QStringLiteral("Campo '%1' não encontrado.").arg(name));
    return i;
}

void MemTable::appendRow(const MemRow &row)
{
    // More values than columns throws, while fewer are padded with nulls: with three columns, {1,
    // "a"} stores 1, "a" and null.
    if (row.size() > m_columns.size())
        throw ServerError(
            QStringLiteral("A linha tem %1 valores para %2 colunas.").arg(row.size()).arg(m_columns.size()));
    MemRow stored;
    stored.reserve(m_columns.size());
    for (int i = 0; i < m_columns.size(); ++i)
        stored.append(i < row.size() ? normalized(row.at(i), m_columns.at(i).type) : QVariant());
    appendStoredRow(stored);
}

int MemTable::appendStoredRow(const MemRow &values)
{
    MemStore &store = writableStore();
    // The row is added as all nulls and then filled, so columns with no value stay null.
    store.appendNullRow();
    const int at = store.rows() - 1;
    // No conversion happens here: the values must already be in their columns' stored form, and
    // any beyond the column count are ignored.
    for (int i = 0; i < std::min<int>(int(values.size()), int(m_columns.size())); ++i)
        store.setValue(at, i, values.at(i));
    return at;
}

void MemTable::setStoredRow(int row, const MemRow &values)
{
    MemStore &store = writableStore();
    // Cells past the end of values keep their current contents instead of being set to null.
    for (int i = 0; i < std::min<int>(int(values.size()), int(m_columns.size())); ++i)
        store.setValue(row, i, values.at(i));
}

MemRow MemTable::storedRow(int row) const
{
    MemRow values;
    values.reserve(m_columns.size());
    for (int c = 0; c < m_columns.size(); ++c)
        values.append(m_store->value(row, c));
    return values;
}

void MemTable::removeRow(int row)
{
    writableStore().removeRow(row);
}

void MemTable::permuteRows(const std::vector<int> &order)
{
    writableStore().permute(order);
}

QVariant MemTable::cell(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_columns.size())
        return {};
    // Date-time cells are read through the column view's dateTime() instead of the stored QVariant
    // that storedRow() and rows() return.
    if (m_columns.at(column).type == FieldType::DateTime)
        return columnView(column).isNull(row) ? QVariant() : QVariant(columnView(column).dateTime(row));
    return m_store->value(row, column);
}

QString MemTable::cellText(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_columns.size())
        return {};
    // The typed column view gives each value without building a QVariant; an out-of-range cell and
    // a null both give an empty string.
    const MemColumnView v = columnView(column);
    if (v.isNull(row))
        return {};
    switch (v.type()) {
    case FieldType::String:
    case FieldType::Memo:
        return v.text(row).toString();
    case FieldType::Integer:
        return QString::number(v.int32(row));
    case FieldType::LargeInt:
        return QString::number(v.int64(row));
    case FieldType::Date:
        return v.date(row).toString(QStringLiteral("dd/MM/yyyy"));
    case FieldType::DateTime: {
        // Fields as stored; no time-zone lookup for a text.
        const qint64 ms = v.int64(row);
        const QDate date = memdate::dateOfMs(ms);
        const QTime time = memdate::timeOfMs(ms);
        if (time == QTime(0, 0))
            return date.toString(QStringLiteral("dd/MM/yyyy"));
        return date.toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char(' ') +
               time.toString(QStringLiteral("HH:mm:ss"));
    }
    default:
        // Float, Boolean, Time and Blob go through cell() and textOf, so they print the same way
        // textOf prints them.
        return textOf(cell(row, column), v.type());
    }
}

const QList<MemRow> &MemTable::rows() const
{
    // The list is built once from storedRow() and kept until the next change resets the cache.
    if (!m_rowsCache) {
        auto rows = std::make_shared<QList<MemRow>>();
        rows->reserve(rowCount());
        for (int r = 0; r < rowCount(); ++r)
            rows->append(storedRow(r));
        m_rowsCache = std::move(rows);
    }
    return *m_rowsCache;
}

void MemTable::load(const QList<MemColumn> &columns, const QList<MemRow> &rows)
{
    // The new store is filled and values are converted before any member changes, so a value that
    // fails to convert leaves the table as it was; values past the column count are dropped.
    auto store = emptyStore(columns);
    for (const MemRow &row : rows) {
        store->appendNullRow();
        const int at = store->rows() - 1;
        for (int c = 0; c < std::min<int>(int(row.size()), int(columns.size())); ++c)
            store->setValue(at, c, normalized(row.at(c), columns.at(c).type));
    }
    load(columns, std::move(store));
}

void MemTable::load(const QList<MemColumn> &columns, std::shared_ptr<MemStore> store)
{
    m_rowsCache.reset();
    m_columns = columns;
    // A null store is replaced with an empty one of the given columns' types; a non-null store is
    // taken without checking it against columns.
    m_store = store ? std::move(store) : emptyStore(columns);
}

void MemTable::clearRows()
{
    resetStore();
}

void MemTable::clear()
{
    m_columns.clear();
    resetStore();
}
