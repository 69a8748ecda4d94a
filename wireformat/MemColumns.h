#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QStringView>
#include <QTime>
#include <QVariant>

#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

// Column types of the in-memory table. Values are handed out as QString (String, Memo), qint32 (Integer),
// qint64 (LargeInt), double (Float), bool (Boolean), QDate, QTime, QDateTime (wall-clock time as the server
// wrote it; reads hand it out as local time with the same fields) and QByteArray (Blob); a null value is an
// invalid QVariant.
enum class FieldType
{
    String,
    Integer,
    LargeInt,
    Float,
    Boolean,
    Date,
    Time,
    DateTime,
    Blob,
    Memo,
};

// Day numbers count 0001-01-01 as day 1; date-times are day number x 86,400,000 + milliseconds of the day,
// the binary stream's own encoding, so a column is filled from the stream without conversion.
namespace memdate {

inline constexpr qint64 kMsPerDay = 86400000;

inline qint64 julianOfDayZero()
{
    return QDate(1, 1, 1).toJulianDay() - 1;
}
inline QDate dateOf(qint64 day)
{
    return QDate::fromJulianDay(julianOfDayZero() + day);
}
inline qint64 dayOf(QDate date)
{
    return date.toJulianDay() - julianOfDayZero();
}
inline qint64 floorDay(qint64 ms)
{
    return ms >= 0 ? ms / kMsPerDay : -((-ms + kMsPerDay - 1) / kMsPerDay);
}
inline QDate dateOfMs(qint64 ms)
{
    return dateOf(floorDay(ms));
}
inline QTime timeOfMs(qint64 ms)
{
    return QTime::fromMSecsSinceStartOfDay(int(ms - floorDay(ms) * kMsPerDay));
}
inline qint64 msOf(QDate date, QTime time)
{
    return dayOf(date) * kMsPerDay + time.msecsSinceStartOfDay();
}

} // namespace memdate

// A growable array of plain values on malloc/realloc: large arrays grow in place (mremap) instead of being
// copied, so filling a column never holds two copies of it.
template <typename T> class PodVec
{
    static_assert(std::is_trivially_copyable_v<T>);

public:
    PodVec() = default;
    PodVec(const PodVec &other)
    {
        if (other.m_size) {
            regrow(other.m_size);
            std::memcpy(m_data, other.m_data, size_t(other.m_size) * sizeof(T));
            m_size = other.m_size;
        }
    }
    PodVec(PodVec &&other) noexcept
        : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
          m_capacity(std::exchange(other.m_capacity, 0))
    {}
    PodVec &operator=(PodVec other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
        return *this;
    }
    ~PodVec() { std::free(m_data); }

    qsizetype size() const { return m_size; }
    qsizetype capacity() const { return m_capacity; }
    bool empty() const { return m_size == 0; }
    T *data() { return m_data; }
    const T *data() const { return m_data; }
    T &operator[](qsizetype i) { return m_data[i]; }
    const T &operator[](qsizetype i) const { return m_data[i]; }

    void reserve(qsizetype n)
    {
        if (n > m_capacity)
            regrow(n);
    }
    void pushBack(T value)
    {
        if (m_size == m_capacity) [[unlikely]]
            grow(m_size + 1);
        m_data[m_size++] = value;
    }
    // n more elements, not initialised; returns the first.
    T *extend(qsizetype n)
    {
        if (m_size + n > m_capacity)
            grow(m_size + n);
        T *p = m_data + m_size;
        m_size += n;
        return p;
    }
    void resize(qsizetype n, T fill)
    {
        if (n > m_capacity)
            grow(n);
        for (qsizetype i = m_size; i < n; ++i)
            m_data[i] = fill;
        m_size = n;
    }
    void erase(qsizetype i)
    {
        std::memmove(m_data + i, m_data + i + 1, size_t(m_size - i - 1) * sizeof(T));
        --m_size;
    }
    void clear() { m_size = 0; }
    void shrinkToFit()
    {
        if (m_capacity > m_size)
            regrow(m_size);
    }

private:
    void grow(qsizetype need) { regrow(std::max(need, m_capacity + m_capacity / 2 + 16)); }
    void regrow(qsizetype capacity)
    {
        if (capacity == 0) {
            std::free(m_data);
            m_data = nullptr;
            m_capacity = 0;
            return;
        }
        void *p = std::realloc(m_data, size_t(capacity) * sizeof(T));
        if (!p)
            throw std::bad_alloc();
        m_data = static_cast<T *>(p);
        m_capacity = capacity;
    }

    T *m_data = nullptr;
    qsizetype m_size = 0;
    qsizetype m_capacity = 0;
};

// One column's values. Which arrays are used depends on the type:
//   Integer, Date (day number), Time (milliseconds since midnight)   i32
//   LargeInt, DateTime (milliseconds, see memdate)                   i64
//   Float                                                           f64
//   Boolean                                                         b
//   String, Memo (UTF-16 in the store's text), Blob (its blob bytes) start, len
// and nulls holds one bit per row (set: null).
struct ColumnData
{
    FieldType type = FieldType::String;
    PodVec<qint32> i32;
    PodVec<qint64> i64;
    PodVec<double> f64;
    PodVec<quint8> b;
    PodVec<quint32> start;
    PodVec<quint32> len;
    PodVec<quint64> nulls;

    bool isNull(qsizetype row) const { return (nulls[row >> 6] >> (row & 63)) & 1; }
    void setNull(qsizetype row) { nulls[row >> 6] |= quint64(1) << (row & 63); }
    void clearNull(qsizetype row) { nulls[row >> 6] &= ~(quint64(1) << (row & 63)); }
};

// Every column of a table, its rows, and the text and blob buffers the text and blob cells point into.
// Text is UTF-16 in one buffer: either the stream the table was read from (its values stay where they were
// inflated; the rest of the stream is not used) or the store's own buffer, which takes whatever is written
// later. A cell's start has kOwnText set when it is in the own buffer. A cell that is rewritten leaves its
// old text behind; the buffers are only appended to.
class MemStore
{
public:
    static constexpr quint32 kOwnText = 0x80000000u;

    explicit MemStore(const std::vector<FieldType> &types = {});

    int rows() const { return m_rows; }
    int columnCount() const { return int(m_columns.size()); }
    const ColumnData &column(int c) const { return m_columns[size_t(c)]; }
    ColumnData &column(int c) { return m_columns[size_t(c)]; }
    const PodVec<char16_t> &ownText() const { return m_text; }
    const PodVec<char> &blob() const { return m_blob; }
    const char16_t *textAt(quint32 start) const
    {
        return start & kOwnText ? m_text.data() + (start & ~kOwnText) : m_baseText + start;
    }

    // Text cells may point into these bytes (2-byte aligned, at most 4 GiB); the store keeps them.
    void setBaseText(QByteArray bytes);
    // Copies every text cell that points into the given base bytes into the own buffer.
    void ownAllText(const QByteArray &base);
    // A cell whose text is units UTF-16 code units at unit offset `at` of the base text.
    void setBaseTextCell(int row, int column, quint32 at, quint32 units)
    {
        ColumnData &c = m_columns[size_t(column)];
        c.start[row] = at;
        c.len[row] = units;
        c.clearNull(row);
    }

    void addColumn(FieldType type);
    // A row of nulls at the end.
    void appendNullRow()
    {
        if (m_rows == m_capacity) [[unlikely]]
            growForRow();
        ++m_rows;
    }
    void popRow();
    void removeRow(int row);
    void nullRow(int row);
    // Rows in the given order (a permutation of 0..rows-1).
    void permute(const std::vector<int> &order);
    // Room for that many rows and UTF-16 units of own text, allocated but not yet used.
    void reserveRows(qsizetype rows, qsizetype textUnits);
    void shrinkToFit();

    // Values as QVariant: date-times held as Qt::UTC with the stored fields; null is an invalid QVariant.
    QVariant value(int row, int column) const;
    // Stores a value already in the column's type (MemTable::normalized), or null.
    void setValue(int row, int column, const QVariant &value);

    // Appends text or bytes to the buffers and points the cell at them.
    void setText(int row, int column, const char16_t *text, qsizetype units);
    char16_t *setTextUninitialized(int row, int column, qsizetype units);
    void setBytes(int row, int column, const char *bytes, qsizetype size);

private:
    static void sizeColumn(ColumnData &c, qsizetype capacity);
    void setCapacity(qsizetype capacity);
    void growForRow();

    std::vector<ColumnData> m_columns;
    QByteArray m_base;
    const char16_t *m_baseText = nullptr;
    PodVec<char16_t> m_text;
    PodVec<char> m_blob;
    int m_rows = 0;
    qsizetype m_capacity = 0;
};

// Direct reads of one column, for code that reads many cells (grids, reports, writers): no QVariant per cell.
// Valid until the table changes. Reading a null cell gives the type's zero value; check isNull first.
class MemColumnView
{
public:
    MemColumnView(const MemStore *store, int column) : m_store(store), m_data(&store->column(column)) {}

    FieldType type() const { return m_data->type; }
    int size() const { return m_store->rows(); }
    bool isNull(int row) const { return m_data->isNull(row); }

    // Integer, Date (day number, 0001-01-01 = 1), Time (milliseconds since midnight).
    qint32 int32(int row) const { return m_data->i32[row]; }
    // LargeInt, DateTime (day number x 86,400,000 + milliseconds of the day).
    qint64 int64(int row) const { return m_data->i64[row]; }
    double real(int row) const { return m_data->f64[row]; }
    bool boolean(int row) const { return m_data->b[row] != 0; }
    QStringView text(int row) const
    {
        return QStringView(m_store->textAt(m_data->start[row]), qsizetype(m_data->len[row]));
    }
    QByteArrayView bytes(int row) const
    {
        return QByteArrayView(m_store->blob().data() + m_data->start[row], qsizetype(m_data->len[row]));
    }
    QDate date(int row) const { return memdate::dateOf(int32(row)); }
    QTime time(int row) const { return QTime::fromMSecsSinceStartOfDay(int32(row)); }
    // Local wall-clock time with the stored fields.
    QDateTime dateTime(int row) const
    {
        const qint64 ms = int64(row);
        return QDateTime(memdate::dateOfMs(ms), memdate::timeOfMs(ms));
    }

private:
    const MemStore *m_store;
    const ColumnData *m_data;
};
