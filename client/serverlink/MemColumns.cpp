/*
 * Keeps a table column by column. Each column stores its rows in one typed array chosen by its
 * field type, plus a null bitmap with one bit per row, 64 rows to a 64-bit word, where a set bit
 * means null. Text and binary values are not held in the column itself: it keeps a start and a
 * length into the store's shared UTF-16 text buffer or byte buffer, and both buffers only grow.
 * Rows are added as all-null rows and then filled through setValue, setText or setBytes, each of
 * which clears the row's null bit. Removal and reordering move the arrays and the bitmap together,
 * so row indexes stay aligned across columns.
 */
#include "MemColumns.h"

#include "ServerError.h"

#include <limits>

namespace {

// Names the storage array that a field type uses.
enum class Kind
{
    I32,
    I64,
    F64,
    Bool,
    Text,
    Bytes,
};

// Dates and times fit in 32-bit integers; date-times take 64 bits. The final return is reached
// only by a value outside the listed cases.
Kind kindOf(FieldType type)
{
    switch (type) {
    case FieldType::Integer:
    case FieldType::Date:
    case FieldType::Time:
        return Kind::I32;
    case FieldType::LargeInt:
    case FieldType::DateTime:
        return Kind::I64;
    case FieldType::Float:
        return Kind::F64;
    case FieldType::Boolean:
        return Kind::Bool;
    case FieldType::String:
    case FieldType::Memo:
        return Kind::Text;
    case FieldType::Blob:
        return Kind::Bytes;
    }
    return Kind::Text;
}

// Rows of a column's arrays in the given order.
template <typename T> void permuteArray(PodVec<T> &values, const std::vector<int> &order)
{
    if (values.empty())
        return;
    PodVec<T> out;
    T *o = out.extend(qsizetype(order.size()));
    for (size_t i = 0; i < order.size(); ++i)
        o[i] = values[order[i]];
    values = std::move(out);
}

// Null bits with the one at row taken out and the rest moved down.
void eraseBit(PodVec<quint64> &words, qsizetype row, qsizetype rowsBefore)
{
    const qsizetype first = row >> 6;
    const qsizetype last = (rowsBefore - 1) >> 6;
    const int bit = int(row & 63);
    const quint64 low = (quint64(1) << bit) - 1;
    quint64 w = words[first];
    w = (w & low) | ((w >> 1) & ~low);
    for (qsizetype k = first; k < last; ++k) {
        w |= (words[k + 1] & 1) << 63;
        words[k] = w;
        w = words[k + 1] >> 1;
    }
    words[last] = w;
    if (((rowsBefore - 1) & 63) == 0)
        words.pop_back();
}

} // namespace

MemStore::MemStore(const std::vector<FieldType> &types)
{
    for (FieldType t : types)
        addColumn(t);
}

void MemStore::addColumn(FieldType type)
{
    ColumnData c;
    c.type = type;
    // Rows that exist before the column is added start as null. Whole words are filled with ones,
    // including the bits past the last row.
    c.nulls.resize((qsizetype(m_rows) + 63) >> 6, ~quint64(0));
    switch (kindOf(type)) {
    case Kind::I32:
        // Value arrays are zero-filled to the current row count, so every array keeps one entry
        // per row.
        c.i32.resize(m_rows, 0);
        break;
    case Kind::I64:
        c.i64.resize(m_rows, 0);
        break;
    case Kind::F64:
        c.f64.resize(m_rows, 0.0);
        break;
    case Kind::Bool:
        c.b.resize(m_rows, 0);
        break;
    case Kind::Text:
    case Kind::Bytes:
        c.start.resize(m_rows, 0);
        c.len.resize(m_rows, 0);
        break;
    }
    m_columns.push_back(std::move(c));
}

void MemStore::appendNullRow()
{
    const qsizetype row = m_rows;
    // A row index that is a multiple of 64 starts a new bitmap word in every column.
    const bool newWord = (row & 63) == 0;
    for (ColumnData &c : m_columns) {
        if (newWord)
            c.nulls.push_back(0);
        c.setNull(row);
        switch (kindOf(c.type)) {
        case Kind::I32:
            c.i32.push_back(0);
            break;
        case Kind::I64:
            c.i64.push_back(0);
            break;
        case Kind::F64:
            c.f64.push_back(0.0);
            break;
        case Kind::Bool:
            c.b.push_back(0);
            break;
        case Kind::Text:
        case Kind::Bytes:
            c.start.push_back(0);
            c.len.push_back(0);
            break;
        }
    }
    // Row indexes are int, so a store that already holds the int maximum of rows throws here.
    if (m_rows == std::numeric_limits<int>::max())
        throw ServerError(QStringLiteral("Linhas demais na tabela."));
    ++m_rows;
}

void MemStore::popRow()
{
    removeRow(m_rows - 1);
}

void MemStore::removeRow(int row)
{
    for (ColumnData &c : m_columns) {
        // The bitmap is shifted before m_rows drops, because eraseBit needs the old row count.
        // Text or bytes of the removed row stay in the shared buffers.
        eraseBit(c.nulls, row, m_rows);
        switch (kindOf(c.type)) {
        case Kind::I32:
            c.i32.erase(row);
            break;
        case Kind::I64:
            c.i64.erase(row);
            break;
        case Kind::F64:
            c.f64.erase(row);
            break;
        case Kind::Bool:
            c.b.erase(row);
            break;
        case Kind::Text:
        case Kind::Bytes:
            c.start.erase(row);
            c.len.erase(row);
            break;
        }
    }
    --m_rows;
}

// Only the null bits are set; the values stay in the arrays.
void MemStore::nullRow(int row)
{
    for (ColumnData &c : m_columns)
        c.setNull(row);
}

// The text and byte buffers are not moved; only the start and length pairs follow their rows. The
// bitmap is rebuilt at its current word count, with bit i taken from row order[i].
void MemStore::permute(const std::vector<int> &order)
{
    for (ColumnData &c : m_columns) {
        permuteArray(c.i32, order);
        permuteArray(c.i64, order);
        permuteArray(c.f64, order);
        permuteArray(c.b, order);
        permuteArray(c.start, order);
        permuteArray(c.len, order);
        PodVec<quint64> nulls;
        nulls.resize(c.nulls.size(), 0);
        for (size_t i = 0; i < order.size(); ++i) {
            if (c.isNull(order[i]))
                nulls[qsizetype(i) >> 6] |= quint64(1) << (i & 63);
        }
        c.nulls = std::move(nulls);
    }
}

// Reserves room for rows entries in the array each column's kind uses, and for textUnits UTF-16
// units; the byte buffer gets no reserve.
void MemStore::reserveRows(qsizetype rows, qsizetype textUnits)
{
    for (ColumnData &c : m_columns) {
        c.nulls.reserve((rows + 63) >> 6);
        switch (kindOf(c.type)) {
        case Kind::I32:
            c.i32.reserve(rows);
            break;
        case Kind::I64:
            c.i64.reserve(rows);
            break;
        case Kind::F64:
            c.f64.reserve(rows);
            break;
        case Kind::Bool:
            c.b.reserve(rows);
            break;
        case Kind::Text:
        case Kind::Bytes:
            c.start.reserve(rows);
            c.len.reserve(rows);
            break;
        }
    }
    m_text.reserve(textUnits);
}

void MemStore::shrinkToFit()
{
    for (ColumnData &c : m_columns) {
        c.i32.shrinkToFit();
        c.i64.shrinkToFit();
        c.f64.shrinkToFit();
        c.b.shrinkToFit();
        c.start.shrinkToFit();
        c.len.shrinkToFit();
        c.nulls.shrinkToFit();
    }
    m_text.shrinkToFit();
    m_blob.shrinkToFit();
}

QVariant MemStore::value(int row, int column) const
{
    const ColumnData &c = m_columns[size_t(column)];
    // Null gives an invalid QVariant, which setValue also takes to mean null.
    if (c.isNull(row))
        return {};
    switch (c.type) {
    case FieldType::Integer:
        return c.i32[row];
    case FieldType::Date:
        // Dates are stored as day numbers and times as milliseconds since midnight, converted
        // through memdate. Date-times are stored as milliseconds and read back as UTC.
        return memdate::dateOf(c.i32[row]);
    case FieldType::Time:
        return QTime::fromMSecsSinceStartOfDay(c.i32[row]);
    case FieldType::LargeInt:
        return c.i64[row];
    case FieldType::DateTime: {
        const qint64 ms = c.i64[row];
        return QDateTime(memdate::dateOfMs(ms), memdate::timeOfMs(ms), Qt::UTC);
    }
    case FieldType::Float:
        return c.f64[row];
    case FieldType::Boolean:
        return c.b[row] != 0;
    case FieldType::String:
    case FieldType::Memo:
        if (c.len[row] == 0)
            return QString(QLatin1String("")); // empty, not null
        return QString(reinterpret_cast<const QChar *>(m_text.data() + c.start[row]), qsizetype(c.len[row]));
    case FieldType::Blob:
        // A zero-length blob likewise returns an empty but non-null array.
        if (c.len[row] == 0)
            return QByteArray("");
        return QByteArray(m_blob.data() + c.start[row], qsizetype(c.len[row]));
    }
    return {};
}

void MemStore::setValue(int row, int column, const QVariant &value)
{
    ColumnData &c = m_columns[size_t(column)];
    // An invalid value only sets the null bit; the previous stored value stays in the arrays.
    if (!value.isValid()) {
        c.setNull(row);
        return;
    }
    switch (c.type) {
    case FieldType::Integer:
        c.i32[row] = value.toInt();
        break;
    case FieldType::Date:
        c.i32[row] = qint32(memdate::dayOf(value.toDate()));
        break;
    case FieldType::Time:
        c.i32[row] = value.toTime().msecsSinceStartOfDay();
        break;
    case FieldType::LargeInt:
        c.i64[row] = value.toLongLong();
        break;
    case FieldType::DateTime: {
        const QDateTime dt = value.toDateTime();
        c.i64[row] = memdate::msOf(dt.date(), dt.time());
        break;
    }
    case FieldType::Float:
        c.f64[row] = value.toDouble();
        break;
    case FieldType::Boolean:
        c.b[row] = value.toBool() ? 1 : 0;
        break;
    case FieldType::String:
    // Text and blobs return early, because setText and setBytes clear the null bit themselves.
    case FieldType::Memo: {
        const QString s = value.toString();
        setText(row, column, reinterpret_cast<const char16_t *>(s.constData()), s.size());
        return;
    }
    case FieldType::Blob: {
        const QByteArray b = value.toByteArray();
        setBytes(row, column, b.constData(), b.size());
        return;
    }
    }
    // For the fixed-size kinds, the null bit is cleared only after the value has been written.
    c.clearNull(row);
}

char16_t *MemStore::setTextUninitialized(int row, int column, qsizetype units)
{
    // start and len are 32-bit, so the whole text buffer must stay within 2^32-1 units: a buffer
    // already holding 4,294,967,290 units cannot take 6 more. The new units are appended at the
    // end, and the returned pointer is left for the caller to fill.
    const qsizetype at = m_text.size();
    if (at + units > qsizetype(std::numeric_limits<quint32>::max()))
        throw ServerError(QStringLiteral("Texto demais na tabela."));
    ColumnData &c = m_columns[size_t(column)];
    c.start[row] = quint32(at);
    c.len[row] = quint32(units);
    c.clearNull(row);
    return m_text.extend(units);
}

void MemStore::setText(int row, int column, const char16_t *text, qsizetype units)
{
    char16_t *to = setTextUninitialized(row, column, units);
    // The copy is skipped for zero units; the row still becomes an empty, non-null string.
    if (units)
        std::memcpy(to, text, size_t(units) * sizeof(char16_t));
}

// Uses the same layout as text, counted in bytes: each value is appended to the shared byte
// buffer, which is limited to 2^32-1 bytes in total.
void MemStore::setBytes(int row, int column, const char *bytes, qsizetype size)
{
    const qsizetype at = m_blob.size();
    if (at + size > qsizetype(std::numeric_limits<quint32>::max()))
        throw ServerError(QStringLiteral("Dados binários demais na tabela."));
    ColumnData &c = m_columns[size_t(column)];
    c.start[row] = quint32(at);
    c.len[row] = quint32(size);
    c.clearNull(row);
    if (size)
        std::memcpy(m_blob.extend(size), bytes, size_t(size));
}
