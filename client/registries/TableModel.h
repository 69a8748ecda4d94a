#pragma once

#include "client/app/DataSet.h"

#include <QAbstractTableModel>
#include <QStringList>

// The registry grid's model over an in-memory table: reads cells on demand through the table's public
// interface (cell, rowCount, columns, the current row), never copies rows, and follows the table's change
// signals. Widget-free.
//
// The columns are a fixed list of names (the registry's fields, in grid order) matched to the table's columns
// by name on each reload, so editors mapped to a column stay mapped whatever order a query returns. While the
// table is inserting, the new row shows as one more row at the end; while editing, the current row shows the
// edited values.
class TableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // Colours of the grid: the current row, and the title of the sort column (others white).
    static const QColor kCurrentRowColor;
    static const QColor kSortTitleColor;
    // The row indicator's glyphs, shown on the current row: browsing, editing, inserting.
    static const QStringList &rowIndicators();

    explicit TableModel(DataSet &table, QStringList columns, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Writes the edit buffer of the row being edited or inserted; false for any other row, or a value the
    // column cannot take.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // The grid row of the table's current record: the new row while inserting; -1 when there is none.
    int currentRow() const;
    int column(const QString &name) const;
    const QStringList &columns() const { return m_columns; }
    // The column whose title shows the sort colour; -1: none.
    void setSortColumn(int column);
    // Tells the views that a row's values changed (values written to the edit buffer, which sends no signal).
    void notifyRowChanged(int row);

private:
    void reload();
    void onStateChanged(DataSet::State state);
    void onRowInserted(int row);
    void onCurrentChanged(int row);
    bool isEditedRow(int row) const;

    DataSet &m_table; // outlives the model
    QStringList m_columns;
    QList<int> m_tableColumn; // table column of each model column, -1 when the table lacks it
    int m_rows = 0;           // rows as last announced, the new row included
    bool m_newRow = false;    // the last row is the table's insert buffer
    int m_current = -1;       // current row as last announced
    int m_sortColumn = -1;
};
