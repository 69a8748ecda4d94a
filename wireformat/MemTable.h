#pragma once

#include "wireformat/MemColumns.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>

QString fieldTypeName(FieldType type);

struct MemColumn
{
    QString name;
    FieldType type = FieldType::String;
    int size = 0; // characters for text columns, 0 when unknown
};

using MemRow = QList<QVariant>;

class MemTable;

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
// Values are held by column (MemStore: one typed array per column, text in one buffer, nulls in bits), so a
// loaded result costs about what its values take and a grid reads them without a QVariant per cell
// (columnView). Copies take the columns, rows, state and position, never the parent or the connections;
// they share the stored values until one of them changes.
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
    // Every row as a list of values (date-times here are held as Qt::UTC; cell() gives them as local time).
    // Built on demand from the columns and kept until the table changes: for tests and small tables; code
    // that reads many cells uses columnView.
    const QList<MemRow> &rows() const;
    int rowCount() const { return m_store->rows(); }
    QVariant cell(int row, int column) const;
    // textOf(cell(row, column)) read from the column without a QVariant: what a grid shows.
    QString cellText(int row, int column) const;
    // Direct typed reads of one column (see MemColumnView); valid until the table changes.
    MemColumnView columnView(int column) const { return MemColumnView(m_store.get(), column); }
    // Replaces columns and rows at once (a loaded result) and leaves the table open on the first row.
    void load(const QList<MemColumn> &columns, const QList<MemRow> &rows);
    // The same from filled columns (a decoder); the store's column types must match.
    void load(const QList<MemColumn> &columns, std::shared_ptr<MemStore> store);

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
    bool isEmpty() const { return rowCount() == 0; }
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
    // The store, made this table's own before a change (copies share it until then).
    MemStore &writableStore();
    void changed() const { m_rowsCache.reset(); }
    void resetStore();

    QList<MemColumn> m_columns;
    std::shared_ptr<MemStore> m_store;
    mutable std::shared_ptr<QList<MemRow>> m_rowsCache;
    MemRow m_buffer;
    State m_state = State::Inactive;
    int m_current = -1;
    bool m_eof = true;
    bool m_bof = true;
};
