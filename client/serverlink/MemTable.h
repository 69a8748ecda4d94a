#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>

// Column types of the in-memory table. Values are held as QString (String, Memo), qint32 (Integer),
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

QString fieldTypeName(FieldType type);

struct MemColumn
{
    QString name;
    FieldType type = FieldType::String;
    int size = 0; // characters for text columns, 0 when unknown
};

using MemRow = QList<QVariant>;

class MemTable;

// Rows kept in their stored form and built one at a time when read (a decoded stream). A source checks every
// row when it is made, so building one never fails.
class MemRowSource
{
public:
    virtual ~MemRowSource() = default;
    virtual int rowCount() const = 0;
    virtual MemRow row(int index) const = 0;
    // Every row in order, appended to out.
    virtual void appendAll(QList<MemRow> &out) const
    {
        for (int i = 0, n = rowCount(); i < n; ++i)
            out.append(row(i));
    }
};

// A handle on one column of a table's current row, as returned by fieldByName.
class MemField
{
public:
    MemField(MemTable *table, int column) : m_table(table), m_column(column) {}

    const MemColumn &column() const;
    QVariant value() const;
    bool isNull() const;
    QString asString() const;
    qint32 asInteger() const;
    qint64 asLargeInt() const;
    double asFloat() const;
    bool asBoolean() const;
    QDateTime asDateTime() const;
    void setValue(const QVariant &value) const;

private:
    MemTable *m_table;
    int m_column;
};

// A client-side table: named, typed columns, rows, a current row and an end-of-data flag. Filled whole by a
// query, read by column name (case-insensitive), edited through an edit buffer (append/edit, post/cancel).
// Copies take the columns, rows, state and position, never the parent or the connections.
class MemTable : public QObject
{
    Q_OBJECT

public:
    enum class State
    {
        Inactive,
        Browse,
        Edit,
        Insert,
    };

    explicit MemTable(QObject *parent = nullptr);
    MemTable(const MemTable &other);
    MemTable(MemTable &&other) noexcept;
    MemTable &operator=(const MemTable &other);
    MemTable &operator=(MemTable &&other) noexcept;
    ~MemTable() override;

    // Structure and construction, for loaders and writers.
    void addColumn(const QString &name, FieldType type, int size = 0);
    void addColumn(const MemColumn &column);
    const QList<MemColumn> &columns() const { return m_columns; }
    int columnCount() const { return int(m_columns.size()); }
    // Index of a column by case-insensitive name, -1 when there is none.
    int columnIndex(const QString &name) const;
    // Appends a row at the end without touching the state or the position; values are converted to the
    // columns' types (throws ServerError when one cannot be).
    void appendRow(const MemRow &row);
    // Stored rows, for codecs (date-times here are held as Qt::UTC; cell() gives them as local time). Rows
    // still held by a row source are built here, all at once.
    const QList<MemRow> &rows() const
    {
        materialize();
        return m_rows;
    }
    int rowCount() const { return storedCount(); }
    QVariant cell(int row, int column) const;
    // Replaces columns and rows at once (a loaded result) and leaves the table open on the first row.
    void load(const QList<MemColumn> &columns, QList<MemRow> rows);
    // The same from a row source: each row is built when first read; rows() or any change of the rows
    // builds them all.
    void load(const QList<MemColumn> &columns, std::shared_ptr<const MemRowSource> source);

    // Opening and closing. close() discards the rows but keeps the columns; clear() drops both.
    void open();
    void close();
    void clear();
    bool isActive() const { return m_state != State::Inactive; }
    State state() const { return m_state; }

    // Navigation.
    void first();
    void last();
    void next();
    void prior();
    bool eof() const;
    bool bof() const;
    bool isEmpty() const { return storedCount() == 0; }
    int recNo() const { return m_current; } // 0-based, -1 when there is no current row
    void setRecNo(int row);

    // Reads of the current row (the edit buffer while editing); an unknown name throws ServerError.
    MemField fieldByName(const QString &name);
    QVariant value(const QString &name) const;
    bool isNull(const QString &name) const;
    QString asString(const QString &name) const;
    qint32 asInteger(const QString &name) const;
    qint64 asLargeInt(const QString &name) const;
    double asFloat(const QString &name) const;
    bool asBoolean(const QString &name) const;
    QDateTime asDateTime(const QString &name) const;

    // Editing. append() starts a new row at the end, edit() the current one; setValue writes the buffer;
    // post() stores it, cancel() drops it. remove() deletes the current row.
    void append();
    void edit();
    void setValue(const QString &name, const QVariant &value);
    void setValue(int column, const QVariant &value);
    void post();
    void cancel();
    void remove();

    // Stable sort of the rows by one column, nulls first; the first row becomes current.
    void sortBy(const QString &name, Qt::SortOrder order = Qt::AscendingOrder);

    // Value conversions shared with the codecs.
    static QVariant normalized(const QVariant &value, FieldType type);
    static QString textOf(const QVariant &value, FieldType type);

    QVariant currentValue(int column) const;
    int requireColumn(const QString &name) const;

signals:
    void aboutToReset();
    void reset(); // columns or all rows changed (load, open, close, sort)
    void rowInserted(int row);
    void rowChanged(int row);
    void rowAboutToBeRemoved(int row);
    void rowRemoved(int row);
    void currentChanged(int row);
    void stateChanged(MemTable::State state);

private:
    void requireActive(const char *operation) const;
    void requireBrowse(const char *operation) const;
    void setState(State state);
    void setCurrent(int row);
    void copyFrom(const MemTable &other);
    int storedCount() const { return m_source ? m_source->rowCount() : int(m_rows.size()); }
    // One stored row; from a source it is built into a one-row cache, valid until the next call.
    const MemRow &storedRow(int row) const;
    void materialize() const;
    void dropSource();

    QList<MemColumn> m_columns;
    // Rows come either from m_rows or, until materialize() builds them into m_rows, from m_source.
    mutable QList<MemRow> m_rows;
    mutable std::shared_ptr<const MemRowSource> m_source;
    mutable MemRow m_cached;
    mutable int m_cachedRow = -1;
    MemRow m_buffer;
    State m_state = State::Inactive;
    int m_current = -1;
    bool m_eof = true;
    bool m_bof = true;
};
