#pragma once

#include "wireformat/MemTable.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>

class DataSet;

// A handle on one column of a data set's current row, as returned by fieldByName.
class DataSetField
{
public:
    DataSetField(DataSet *dataSet, int column) : m_dataSet(dataSet), m_column(column) {}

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
    DataSet *m_dataSet;
    int m_column;
};

// The client's view of a query result: a table (MemTable, the values by column) with a current row, an
// end-of-data flag and an edit buffer (append/edit, post/cancel), read by column name (case-insensitive).
// Every change is signalled, so a grid model follows it. Copies take the table, state and position, never the
// parent or the connections; they share the stored values until one of them changes.
class DataSet : public QObject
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

    explicit DataSet(QObject *parent = nullptr);
    // A decoded table, open on its first row; implicit, so a reader's result initialises a data set.
    DataSet(MemTable table, QObject *parent = nullptr);
    DataSet(const DataSet &other);
    DataSet(DataSet &&other) noexcept;
    DataSet &operator=(const DataSet &other);
    DataSet &operator=(DataSet &&other) noexcept;
    // load(table).
    DataSet &operator=(MemTable table);
    ~DataSet() override;

    // The values, for code that reads them without the cursor.
    const MemTable &table() const { return m_table; }

    // Structure and construction, for loaders and writers.
    void addColumn(const QString &name, FieldType type, int size = 0);
    void addColumn(const MemColumn &column);
    const QList<MemColumn> &columns() const { return m_table.columns(); }
    int columnCount() const { return m_table.columnCount(); }
    // Index of a column by case-insensitive name, -1 when there is none.
    int columnIndex(const QString &name) const { return m_table.columnIndex(name); }
    // Appends a row at the end without touching the state or the position; values are converted to the
    // columns' types (throws ServerError when one cannot be).
    void appendRow(const MemRow &row);
    // See MemTable: for tests and small tables; code that reads many cells uses columnView.
    const QList<MemRow> &rows() const { return m_table.rows(); }
    int rowCount() const { return m_table.rowCount(); }
    QVariant cell(int row, int column) const { return m_table.cell(row, column); }
    QString cellText(int row, int column) const { return m_table.cellText(row, column); }
    MemColumnView columnView(int column) const { return m_table.columnView(column); }
    // Replaces columns and rows at once (a loaded result) and leaves the data set open on the first row.
    void load(const QList<MemColumn> &columns, const QList<MemRow> &rows);
    void load(const QList<MemColumn> &columns, std::shared_ptr<MemStore> store);
    void load(MemTable table);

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
    DataSetField fieldByName(const QString &name);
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

    QVariant currentValue(int column) const;
    int requireColumn(const QString &name) const { return m_table.requireColumn(name); }

signals:
    void aboutToReset();
    void reset(); // columns or all rows changed (load, open, close, sort)
    void rowInserted(int row);
    void rowChanged(int row);
    void rowAboutToBeRemoved(int row);
    void rowRemoved(int row);
    void currentChanged(int row);
    void stateChanged(DataSet::State state);

private:
    void requireActive(const char *operation) const;
    void requireBrowse(const char *operation) const;
    void setState(State state);
    void setCurrent(int row);
    void copyFrom(const DataSet &other);
    void takeFrom(DataSet &other);
    void openOnFirstRow();

    MemTable m_table;
    MemRow m_buffer;
    State m_state = State::Inactive;
    int m_current = -1;
    bool m_eof = true;
    bool m_bof = true;
};
