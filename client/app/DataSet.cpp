/*
 * Provides a cursor over a MemTable with four states: Inactive, Browse, Edit and Insert. Edit and
 * Insert work on a single buffered row, m_buffer. post() writes that row into the table and
 * cancel() drops it. Moving with next or prior posts a pending edit, while first and last cancel
 * it. Changes to the whole table are wrapped in aboutToReset/reset, and smaller changes send
 * rowInserted, rowChanged, rowRemoved, stateChanged or currentChanged. DataSetField holds only the
 * data set and a column index, so each read goes through the current state and the column's type.
 */
#include "client/app/DataSet.h"

#include "wireformat/ServerError.h"

#include <algorithm>
#include <vector>

namespace {

// Date-times are held as Qt::UTC and handed out as local wall-clock time with the same fields.
QVariant outward(const QVariant &v, FieldType type)
{
    // Other types and nulls pass through unchanged.
    if (type != FieldType::DateTime || !v.isValid())
        return v;
    const QDateTime dt = v.toDateTime();
    // A QDateTime built from a date and a time alone is local time. A stored 08:00 UTC is
    // therefore handed out as 08:00 local, with no shift.
    return QDateTime(dt.date(), dt.time());
}

} // namespace

const MemColumn &DataSetField::column() const
{
    return m_dataSet->columns().at(m_column);
}

QVariant DataSetField::value() const
{
    // No value is cached: after next() the same field reads the new current row, or the edit
    // buffer while editing.
    return m_dataSet->currentValue(m_column);
}

bool DataSetField::isNull() const
{
    // Null is an invalid QVariant, which is also what currentValue returns for no row or a bad
    // column.
    return !value().isValid();
}

QString DataSetField::asString() const
{
    return MemTable::textOf(value(), column().type);
}

qint32 DataSetField::asInteger() const
{
    return MemTable::toInteger(value(), column().type);
}

qint64 DataSetField::asLargeInt() const
{
    return MemTable::toLargeInt(value(), column().type);
}

double DataSetField::asFloat() const
{
    return MemTable::toFloat(value(), column().type);
}

bool DataSetField::asBoolean() const
{
    return MemTable::toBoolean(value(), column().type);
}

QDateTime DataSetField::asDateTime() const
{
    return MemTable::toDateTime(value(), column().type);
}

void DataSetField::setValue(const QVariant &value) const
{
    m_dataSet->setValue(m_column, value);
}

DataSet::DataSet(QObject *parent) : QObject(parent) {}

// Opens straight into Browse: an empty table gives current -1 with bof and eof both true.
DataSet::DataSet(MemTable table, QObject *parent) : QObject(parent), m_table(std::move(table))
{
    m_state = State::Browse;
    m_current = isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = isEmpty();
}

// The copy gets no parent and, being a new QObject, none of the other's signal connections.
DataSet::DataSet(const DataSet &other) : QObject(nullptr)
{
    copyFrom(other);
}

DataSet::DataSet(DataSet &&other) noexcept : QObject(nullptr)
{
    takeFrom(other);
}

DataSet &DataSet::operator=(const DataSet &other)
{
    if (this != &other) {
        // Assigning a data set to itself sends no signals.
        emit aboutToReset();
        copyFrom(other);
        emit reset();
        emit stateChanged(m_state);
        emit currentChanged(m_current);
    }
    return *this;
}

DataSet &DataSet::operator=(DataSet &&other) noexcept
{
    if (this != &other) {
        emit aboutToReset();
        takeFrom(other);
        emit reset();
        emit stateChanged(m_state);
        emit currentChanged(m_current);
    }
    return *this;
}

DataSet &DataSet::operator=(MemTable table)
{
    load(std::move(table));
    return *this;
}

DataSet::~DataSet() = default;

void DataSet::copyFrom(const DataSet &other)
{
    m_table = other.m_table; // shares the values until either side changes
    m_buffer = other.m_buffer;
    m_state = other.m_state;
    m_current = other.m_current;
    m_eof = other.m_eof;
    m_bof = other.m_bof;
}

void DataSet::takeFrom(DataSet &other)
{
    m_table = std::move(other.m_table);
    m_buffer = std::move(other.m_buffer);
    m_state = other.m_state;
    m_current = other.m_current;
    m_eof = other.m_eof;
    m_bof = other.m_bof;
    // The moved-from set is left closed and empty, so eof() and bof() are true on it.
    other.m_table.clear();
    other.m_buffer.clear();
    other.m_state = State::Inactive;
    other.m_current = -1;
    other.m_eof = other.m_bof = true;
}

void DataSet::addColumn(const QString &name, FieldType type, int size)
{
    addColumn(MemColumn{name, type, size});
}

void DataSet::addColumn(const MemColumn &column)
{
    // Columns can change only while the set is closed.
    if (isActive())
        throw ServerError(
            tr("Não é possível acrescentar a coluna '%1' a uma tabela aberta.").arg(column.name));
    emit aboutToReset();
    m_table.addColumn(column);
    emit reset();
}

void DataSet::appendRow(const MemRow &row)
{
    m_table.appendRow(row);
    const int at = rowCount() - 1;
    // An open data set that was empty now stands on its first row.
    if (isActive() && m_current < 0) {
        m_eof = false;
        setCurrent(0);
    }
    emit rowInserted(at);
}

void DataSet::load(const QList<MemColumn> &columns, const QList<MemRow> &rows)
{
    MemTable table;
    table.load(columns, rows);
    load(std::move(table));
}

void DataSet::load(const QList<MemColumn> &columns, std::shared_ptr<MemStore> store)
{
    MemTable table;
    table.load(columns, std::move(store));
    load(std::move(table));
}

void DataSet::load(MemTable table)
{
    emit aboutToReset();
    m_table = std::move(table);
    // Any pending edit is discarded, and the set always ends in Browse.
    m_buffer.clear();
    m_state = State::Browse;
    openOnFirstRow();
    emit reset();
    emit stateChanged(m_state);
    emit currentChanged(m_current);
}

void DataSet::openOnFirstRow()
{
    m_current = isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = isEmpty();
}

void DataSet::open()
{
    if (isActive())
        return;
    // Opening with no columns throws; opening with columns but no rows is allowed and stands at
    // current -1.
    if (columnCount() == 0)
        throw ServerError(tr("A tabela não tem colunas."));
    emit aboutToReset();
    m_state = State::Browse;
    openOnFirstRow();
    emit reset();
    emit stateChanged(m_state);
    emit currentChanged(m_current);
}

void DataSet::close()
{
    // A closed set with no rows returns without signals.
    if (!isActive() && isEmpty())
        return;
    emit aboutToReset();
    // Rows go but columns stay, so open() can reopen the set empty; clear() drops the columns as
    // well.
    m_table.clearRows();
    m_buffer.clear();
    m_state = State::Inactive;
    m_current = -1;
    m_eof = m_bof = true;
    emit reset();
    emit stateChanged(m_state);
    emit currentChanged(m_current);
}

void DataSet::clear()
{
    close();
    // The second reset pair is skipped when there are no columns to drop.
    if (columnCount() == 0)
        return;
    emit aboutToReset();
    m_table.clear();
    emit reset();
}

void DataSet::requireActive(const char *operation) const
{
    if (!isActive())
        throw ServerError(tr("Operação '%1' com a tabela fechada.").arg(QLatin1String(operation)));
}

void DataSet::requireBrowse(const char *operation) const
{
    requireActive(operation);
    if (m_state != State::Browse)
        throw ServerError(tr("Operação '%1' com a tabela em edição.").arg(QLatin1String(operation)));
}

void DataSet::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void DataSet::setCurrent(int row)
{
    // Notifies only on a change; remove() relies on this and sets m_current to -1 first to force a
    // notification.
    if (m_current == row)
        return;
    m_current = row;
    emit currentChanged(row);
}

void DataSet::first()
{
    if (!isActive())
        return;
    // Jumping to an end discards a pending edit, whereas next() and prior() save it with post().
    if (m_state != State::Browse)
        cancel();
    m_bof = true;
    m_eof = isEmpty();
    setCurrent(isEmpty() ? -1 : 0);
}

void DataSet::last()
{
    if (!isActive())
        return;
    if (m_state != State::Browse)
        cancel();
    m_eof = true;
    m_bof = isEmpty();
    setCurrent(rowCount() - 1);
}

void DataSet::next()
{
    if (!isActive())
        return;
    if (m_state != State::Browse)
        post();
    m_bof = false;
    // At the last row the cursor stays and eof is set. With 3 rows and current 2, next() leaves
    // current at 2 and eof true, so a loop on !eof() visits each row once.
    if (m_current + 1 < rowCount())
        setCurrent(m_current + 1);
    else
        m_eof = true;
}

void DataSet::prior()
{
    if (!isActive())
        return;
    if (m_state != State::Browse)
        post();
    // eof clears unless the table is empty; at row 0 the cursor stays and bof is set.
    m_eof = isEmpty();
    if (m_current > 0)
        setCurrent(m_current - 1);
    else
        m_bof = true;
}

bool DataSet::eof() const
{
    // A closed set reports both ends, so loops over it run zero times.
    return !isActive() || m_eof;
}

bool DataSet::bof() const
{
    return !isActive() || m_bof;
}

void DataSet::setRecNo(int row)
{
    requireBrowse("setRecNo");
    // An out-of-range row throws rather than being clamped; both flags clear on a valid move.
    if (row < 0 || row >= rowCount())
        throw ServerError(tr("Linha %1 fora da tabela.").arg(row));
    m_bof = m_eof = false;
    setCurrent(row);
}

QVariant DataSet::currentValue(int column) const
{
    if (column < 0 || column >= columnCount())
        return {};
    // While editing, reads come from the buffer, so changes show before post().
    if (m_state == State::Edit || m_state == State::Insert)
        return outward(m_buffer.value(column), columns().at(column).type);
    if (m_state == State::Inactive || m_current < 0)
        return {};
    return cell(m_current, column);
}

DataSetField DataSet::fieldByName(const QString &name)
{
    return {this, requireColumn(name)};
}

QVariant DataSet::value(const QString &name) const
{
    return currentValue(requireColumn(name));
}

bool DataSet::isNull(const QString &name) const
{
    return !value(name).isValid();
}

QString DataSet::asString(const QString &name) const
{
    // DataSetField stores a non-const pointer; its as* readers only call value() and column().
    return DataSetField(const_cast<DataSet *>(this), requireColumn(name)).asString();
}

qint32 DataSet::asInteger(const QString &name) const
{
    return DataSetField(const_cast<DataSet *>(this), requireColumn(name)).asInteger();
}

qint64 DataSet::asLargeInt(const QString &name) const
{
    return DataSetField(const_cast<DataSet *>(this), requireColumn(name)).asLargeInt();
}

double DataSet::asFloat(const QString &name) const
{
    return DataSetField(const_cast<DataSet *>(this), requireColumn(name)).asFloat();
}

bool DataSet::asBoolean(const QString &name) const
{
    return DataSetField(const_cast<DataSet *>(this), requireColumn(name)).asBoolean();
}

QDateTime DataSet::asDateTime(const QString &name) const
{
    return DataSetField(const_cast<DataSet *>(this), requireColumn(name)).asDateTime();
}

void DataSet::append()
{
    requireActive("append");
    // A second append() posts the first new row before starting another.
    if (m_state != State::Browse)
        post();
    // The buffer is a fresh row of columnCount() cells; the current row does not move until
    // post().
    m_buffer = MemRow(columnCount());
    setState(State::Insert);
}

void DataSet::edit()
{
    requireActive("edit");
    // Calling edit() again keeps the changes already in the buffer.
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    if (m_current < 0)
        throw ServerError(tr("Não há registro para editar."));
    // The buffer is a copy of the stored row; the table changes only at post().
    m_buffer = m_table.storedRow(m_current);
    setState(State::Edit);
}

void DataSet::setValue(const QString &name, const QVariant &value)
{
    setValue(requireColumn(name), value);
}

void DataSet::setValue(int column, const QVariant &value)
{
    if (m_state != State::Edit && m_state != State::Insert)
        throw ServerError(tr("A tabela não está em edição."));
    if (column < 0 || column >= columnCount())
        throw ServerError(tr("Coluna %1 não existe.").arg(column));
    // Each value is normalized to its column's type as it is stored in the buffer.
    m_buffer[column] = MemTable::normalized(value, columns().at(column).type);
}

void DataSet::post()
{
    if (m_state == State::Insert) {
        // An insert always lands at the end, whatever the current row was, and the cursor then
        // moves to it.
        const int at = m_table.appendStoredRow(m_buffer);
        m_buffer.clear();
        m_state = State::Browse;
        emit rowInserted(at);
        emit stateChanged(m_state);
        m_bof = m_eof = false;
        setCurrent(at);
    } else if (m_state == State::Edit) {
        // Writes back over the current row; in Browse or Inactive, post() does nothing.
        m_table.setStoredRow(m_current, m_buffer);
        m_buffer.clear();
        m_state = State::Browse;
        emit rowChanged(m_current);
        emit stateChanged(m_state);
    }
}

void DataSet::cancel()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    m_buffer.clear();
    setState(State::Browse);
}

void DataSet::remove()
{
    requireActive("remove");
    // Removing during an insert drops only the unsaved row; the table is unchanged.
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    cancel();
    if (m_current < 0)
        throw ServerError(tr("Não há registro para excluir."));
    const int at = m_current;
    emit rowAboutToBeRemoved(at);
    m_table.removeRow(at);
    emit rowRemoved(at);
    if (rowCount() == 0) {
        m_eof = m_bof = true;
        setCurrent(-1);
    } else {
        m_current = -1; // force the notification even when the index stays the same
        // The cursor takes the row that moved into the gap, or the new last row: with 5 rows,
        // removing row 2 leaves current 2, and removing row 4 leaves current 3.
        setCurrent(std::min(at, rowCount() - 1));
    }
}

void DataSet::sortBy(const QString &name, Qt::SortOrder order)
{
    const int column = requireColumn(name);
    requireBrowse("sortBy");
    emit aboutToReset();
    const int n = rowCount();
    // An index permutation is sorted, then applied to the table in one step.
    std::vector<int> sorted(size_t(n), 0);
    for (int i = 0; i < n; ++i)
        sorted[size_t(i)] = i;
    const MemColumnView v = columnView(column);
    const auto compare = [&](int a, int b) -> int {
        const bool an = v.isNull(a);
        const bool bn = v.isNull(b);
        if (an || bn)
            return an == bn ? 0 : (an ? -1 : 1);
        switch (v.type()) {
        case FieldType::String:
        case FieldType::Memo:
            return v.text(a).compare(v.text(b), Qt::CaseInsensitive);
        case FieldType::Blob: {
            const int c = v.bytes(a).compare(v.bytes(b));
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
        case FieldType::Integer:
        case FieldType::Date:
        case FieldType::Time:
            // Date, Time and DateTime compare numerically, as integers.
            return v.int32(a) < v.int32(b) ? -1 : (v.int32(a) > v.int32(b) ? 1 : 0);
        case FieldType::LargeInt:
        case FieldType::DateTime:
            return v.int64(a) < v.int64(b) ? -1 : (v.int64(a) > v.int64(b) ? 1 : 0);
        case FieldType::Float:
            return v.real(a) < v.real(b) ? -1 : (v.real(a) > v.real(b) ? 1 : 0);
        case FieldType::Boolean:
            // false sorts before true.
            return int(v.boolean(a)) - int(v.boolean(b));
        }
        return 0;
    };
    std::stable_sort(sorted.begin(), sorted.end(), [&](int a, int b) {
        const int c = compare(a, b);
        // Descending tests c > 0 instead of reversing the list, so with stable_sort rows with
        // equal keys keep their previous order in both directions.
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    m_table.permuteRows(sorted);
    // A sort always leaves the cursor on the first row; requireBrowse has already ruled out a
    // pending edit.
    m_bof = true;
    m_eof = n == 0;
    m_current = n == 0 ? -1 : 0;
    emit reset();
    emit currentChanged(m_current);
}
