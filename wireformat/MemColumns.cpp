/*
 * Stores a table column by column. Each column has parallel arrays sized to a shared capacity,
 * plus one null bit per row, and text and blob cells hold an offset and length into shared
 * buffers. Rows past the row count are kept null with zero values, so appending a row only bumps
 * the count. Removing or reordering rows moves every array of every column together, which keeps
 * them aligned. kindOf decides which arrays a type uses for sizing, erasing and reserving, while
 * value and setValue convert between cells and QVariant.
 */
#include "wireformat/MemColumns.h"

#include "wireformat/ServerError.h"

#include <limits>

namespace {

// Storage class of a FieldType, naming which arrays of ColumnData hold its values.
enum class Kind
{
    I32,
    I64,
    F64,
    Bool,
    Text,
    Bytes,
};

// Dates and times share the 32-bit array and DateTime uses the 64-bit one, as day numbers and
// milliseconds; the final return is reached only for a value outside the enum.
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
    // Arrays that a column's type does not use stay empty and are skipped, so permute can pass all
    // six arrays here.
    if (values.empty())
        return;
    PodVec<T> out;
    T *o = out.extend(qsizetype(order.size()));
    // Row i of the result is old row order[i]: values {a,b,c} with order {2,0,1} give {c,a,b}.
    for (size_t i = 0; i < order.size(); ++i)
        o[i] = values[order[i]];
    values = std::move(out);
}

// Null bits with the one at row taken out and the rest moved down; the top bit becomes null.
void eraseBit(PodVec<quint64> &words, qsizetype row)
{
    // Row 70 falls in word 1 at bit 6: bits 0 to 5 stay, the higher bits shift down by one, and
    // each later word's bit 0 is carried into bit 63 of the word before it. The freed top bit of
    // the last word is set, which keeps rows past the count null.
    const qsizetype first = row >> 6;
    const qsizetype last = words.size() - 1;
    const int bit = int(row & 63);
    const quint64 low = (quint64(1) << bit) - 1;
    quint64 w = words[first];
    w = (w & low) | ((w >> 1) & ~low);
    for (qsizetype k = first; k < last; ++k) {
        w = (w & ~(quint64(1) << 63)) | ((words[k + 1] & 1) << 63);
        words[k] = w;
        w = words[k + 1] >> 1;
    }
    words[last] = w | (quint64(1) << 63);
}

} // namespace

// Columns are added while capacity is 0, so they start with empty arrays.
MemStore::MemStore(const std::vector<FieldType> &types)
{
    for (FieldType t : types)
        addColumn(t);
}

void MemStore::setBaseText(QByteArray bytes)
{
    m_base = std::move(bytes);
    // The pointer is taken from m_base after the move, so it points at the bytes the store now
    // holds; base-text cells stay readable until ownAllText releases them.
    m_baseText = reinterpret_cast<const char16_t *>(m_base.constData());
}

void MemStore::ownAllText(const QByteArray &base)
{
    const auto *from = reinterpret_cast<const char16_t *>(base.constData());
    // Only String and Memo cells that are not null and lack kOwnText point into base text. Each
    // one is re-appended with setText, which sets the flag; its start counts UTF-16 units from the
    // base.
    for (int column = 0; column < columnCount(); ++column) {
        ColumnData &c = m_columns[size_t(column)];
        if (c.type != FieldType::String && c.type != FieldType::Memo)
            continue;
        for (int row = 0; row < m_rows; ++row) {
            if (!c.isNull(row) && !(c.start[row] & kOwnText))
                setText(row, column, from + c.start[row], c.len[row]);
        }
    }
    // The held base is released only when the argument is the same bytes the store holds.
    if (m_baseText == from) {
        m_base = QByteArray();
        m_baseText = nullptr;
    }
}

// Every array of a column holds m_capacity rows: rows past m_rows are null with zero values, so adding a
// row is a count and a value is written in place.
void MemStore::sizeColumn(ColumnData &c, qsizetype capacity)
{
    // One 64-bit word covers 64 rows, rounded up, so 65 rows need 2 words. New words are all ones,
    // so added rows start null, and a smaller capacity only drops the tail.
    const qsizetype words = (capacity + 63) >> 6;
    c.nulls.resize(words, ~quint64(0));
    switch (kindOf(c.type)) {
    case Kind::I32:
        c.i32.resize(capacity, 0);
        break;
    case Kind::I64:
        c.i64.resize(capacity, 0);
        break;
    case Kind::F64:
        c.f64.resize(capacity, 0.0);
        break;
    case Kind::Bool:
        c.b.resize(capacity, 0);
        break;
    case Kind::Text:
    case Kind::Bytes:
        c.start.resize(capacity, 0);
        c.len.resize(capacity, 0);
        break;
    }
}

void MemStore::setCapacity(qsizetype capacity)
{
    // Row indices are int, so the capacity is capped at the int maximum.
    if (capacity > std::numeric_limits<int>::max())
        throw ServerError(QStringLiteral("Linhas demais na tabela."));
    for (ColumnData &c : m_columns)
        sizeColumn(c, capacity);
    m_capacity = capacity;
}

void MemStore::addColumn(FieldType type)
{
    ColumnData c;
    c.type = type;
    sizeColumn(c, m_capacity);
    m_columns.push_back(std::move(c));
}

// Starting from capacity 0, this gives 256; capacity 4096 grows by 512 to 4608.
void MemStore::growForRow()
{
    // Zero-filled in small steps (the arrays' allocations grow geometrically underneath), so the rows
    // made ready ahead of the data stay a small part of the table.
    setCapacity(m_capacity + std::max<qsizetype>(256, m_capacity / 8));
}

void MemStore::popRow()
{
    removeRow(m_rows - 1);
}

void MemStore::removeRow(int row)
{
    for (ColumnData &c : m_columns) {
        // Each array drops the row and gets a zero appended, so its length stays at the capacity
        // and the new last slot matches the null bit that eraseBit sets. The removed cell's text
        // or blob bytes stay in the buffers.
        eraseBit(c.nulls, row);
        switch (kindOf(c.type)) {
        case Kind::I32:
            c.i32.erase(row);
            c.i32.pushBack(0);
            break;
        case Kind::I64:
            c.i64.erase(row);
            c.i64.pushBack(0);
            break;
        case Kind::F64:
            c.f64.erase(row);
            c.f64.pushBack(0.0);
            break;
        case Kind::Bool:
            c.b.erase(row);
            c.b.pushBack(0);
            break;
        case Kind::Text:
        case Kind::Bytes:
            c.start.erase(row);
            c.start.pushBack(0);
            c.len.erase(row);
            c.len.pushBack(0);
            break;
        }
    }
    --m_rows;
}

void MemStore::nullRow(int row)
{
    // Only the null bits change; old values and text remain in place, hidden by the bit.
    for (ColumnData &c : m_columns)
        c.setNull(row);
}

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
        // Null bits are rebuilt rather than moved: all rows start null, and bit i is cleared when
        // old row order[i] was not null.
        nulls.resize((qsizetype(order.size()) + 63) >> 6, ~quint64(0));
        for (size_t i = 0; i < order.size(); ++i) {
            if (!c.isNull(order[i]))
                nulls[qsizetype(i) >> 6] &= ~(quint64(1) << (i & 63));
        }
        c.nulls = std::move(nulls);
    }
    // Every array now has order.size() entries, so capacity becomes the row count and the next
    // appended row grows the arrays again.
    m_capacity = qsizetype(order.size());
}

void MemStore::reserveRows(qsizetype rows, qsizetype textUnits)
{
    // Made ready at once: the arrays take their size before anything else is allocated around them.
    if (rows > m_capacity)
        setCapacity(rows);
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
    // Own text is reserved as capacity only, so its size, and with it every cell offset, is
    // unchanged.
    m_text.reserve(textUnits);
}

void MemStore::shrinkToFit()
{
    // Arrays are cut back to the row count only when spare rows exist. The text and blob buffers
    // are trimmed either way, but text left behind by rewritten cells is kept.
    if (m_capacity > m_rows) {
        for (ColumnData &c : m_columns) {
            sizeColumn(c, m_rows);
            c.i32.shrinkToFit();
            c.i64.shrinkToFit();
            c.f64.shrinkToFit();
            c.b.shrinkToFit();
            c.start.shrinkToFit();
            c.len.shrinkToFit();
            c.nulls.shrinkToFit();
        }
        m_capacity = m_rows;
    }
    m_text.shrinkToFit();
    m_blob.shrinkToFit();
}

QVariant MemStore::value(int row, int column) const
{
    const ColumnData &c = m_columns[size_t(column)];
    if (c.isNull(row))
        return {};
    switch (c.type) {
    case FieldType::Integer:
        return c.i32[row];
    case FieldType::Date:
        // Day numbers count 0001-01-01 as 1, so a stored 1 reads back as that date.
        return memdate::dateOf(c.i32[row]);
    case FieldType::Time:
        return QTime::fromMSecsSinceStartOfDay(c.i32[row]);
    case FieldType::LargeInt:
        return c.i64[row];
    case FieldType::DateTime: {
        const qint64 ms = c.i64[row];
        // The stored fields are labelled UTC without any shift: 90,000,000 ms is day 1 plus
        // 3,600,000, which gives 0001-01-01 01:00 UTC.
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
        return QString(reinterpret_cast<const QChar *>(textAt(c.start[row])), qsizetype(c.len[row]));
    case FieldType::Blob:
        // A zero length gives a non-null empty array, as the text case does, so only the null bit
        // yields an invalid QVariant.
        if (c.len[row] == 0)
            return QByteArray("");
        return QByteArray(m_blob.data() + c.start[row], qsizetype(c.len[row]));
    }
    return {};
}

void MemStore::setValue(int row, int column, const QVariant &value)
{
    ColumnData &c = m_columns[size_t(column)];
    // An invalid QVariant only sets the null bit; the stored value stays as it was.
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
    case FieldType::Memo: {
        // The text and blob branches return early because setText and setBytes clear the null bit
        // themselves.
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
    c.clearNull(row);
}

char16_t *MemStore::setTextUninitialized(int row, int column, qsizetype units)
{
    const qsizetype at = m_text.size();
    // Offsets must stay below kOwnText, the flag bit, which caps own text at 2^31 - 1 code units.
    // The check runs before the cell is touched, so a throw leaves the cell unchanged.
    if (at + units >= qsizetype(kOwnText))
        throw ServerError(QStringLiteral("Texto demais na tabela."));
    ColumnData &c = m_columns[size_t(column)];
    c.start[row] = quint32(at) | kOwnText;
    c.len[row] = quint32(units);
    c.clearNull(row);
    // The returned pointer is into m_text, whose storage may move on the next append, so the
    // caller fills it before writing any other own text.
    return m_text.extend(units);
}

void MemStore::setText(int row, int column, const char16_t *text, qsizetype units)
{
    char16_t *to = setTextUninitialized(row, column, units);
    // With zero units the copy is skipped, but the cell is still set as an empty, non-null text.
    if (units)
        std::memcpy(to, text, size_t(units) * sizeof(char16_t));
}

void MemStore::setBytes(int row, int column, const char *bytes, qsizetype size)
{
    const qsizetype at = m_blob.size();
    // Blob offsets carry no flag bit, so the whole quint32 range is usable.
    if (at + size > qsizetype(std::numeric_limits<quint32>::max()))
        throw ServerError(QStringLiteral("Dados binários demais na tabela."));
    ColumnData &c = m_columns[size_t(column)];
    c.start[row] = quint32(at);
    c.len[row] = quint32(size);
    c.clearNull(row);
    if (size)
        std::memcpy(m_blob.extend(size), bytes, size_t(size));
}
