/*
 * Presents a DataSet to Qt views as a table of the named columns, turning the DataSet's signals
 * into the model's reset, insert, remove and change notices. While the DataSet inserts, the model
 * shows one extra row after the stored ones, holding the edit buffer; m_newRow and m_rows track
 * it, and a post makes it a stored row without moving it. m_current remembers the highlighted row,
 * so a move repaints both the old and the new row.
 */
#include "client/registries/TableModel.h"

#include <QColor>

#include <utility>

const QColor TableModel::kCurrentRowColor(166, 202, 240);
// The system's inactive-caption colour.
const QColor TableModel::kSortTitleColor(191, 205, 219);

TableModel::TableModel(DataSet &table, QStringList columns, QObject *parent)
    : QAbstractTableModel(parent), m_table(table), m_columns(std::move(columns))
{
    // The reset is bracketed, so views never see the new counts before beginResetModel; reload
    // recomputes them between the two calls.
    connect(&table, &DataSet::aboutToReset, this, [this] { beginResetModel(); });
    connect(&table, &DataSet::reset, this, [this] {
        reload();
        endResetModel();
    });
    connect(&table, &DataSet::stateChanged, this, &TableModel::onStateChanged);
    connect(&table, &DataSet::rowInserted, this, &TableModel::onRowInserted);
    connect(&table, &DataSet::rowChanged, this, &TableModel::notifyRowChanged);
    connect(&table, &DataSet::rowAboutToBeRemoved, this, [this](int row) {
        beginRemoveRows(QModelIndex(), row, row);
        // The count drops inside the bracket; a current row now past the end becomes -1, so
        // onCurrentChanged later repaints the new one.
        --m_rows;
        if (m_current >= m_rows)
            m_current = -1;
    });
    connect(&table, &DataSet::rowRemoved, this, [this] { endRemoveRows(); });
    connect(&table, &DataSet::currentChanged, this, &TableModel::onCurrentChanged);
    reload();
}

// Re-resolves each shown name to its DataSet column, where data and setData treat a negative index
// as a column without values, and recounts. For example, 10 stored rows while inserting give 11
// rows, with the new one at index 10.
void TableModel::reload()
{
    m_tableColumn.clear();
    for (const QString &name : std::as_const(m_columns))
        m_tableColumn.append(m_table.columnIndex(name));
    m_newRow = m_table.state() == DataSet::State::Insert;
    m_rows = m_table.rowCount() + (m_newRow ? 1 : 0);
    m_current = currentRow();
}

const QStringList &TableModel::rowIndicators()
{
    // headerData picks 0 while browsing, 1 while editing and 2 while inserting.
    static const QStringList kGlyphs{QStringLiteral("▶"), QStringLiteral("I"), QStringLiteral("*")};
    return kGlyphs;
}

int TableModel::currentRow() const
{
    if (!m_table.isActive())
        return -1;
    // While inserting, the current row is the extra one, whose index equals the stored count.
    if (m_table.state() == DataSet::State::Insert)
        return m_table.rowCount();
    return m_table.recNo();
}

int TableModel::column(const QString &name) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int TableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int TableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

// Only one row is editable at a time: the extra row while inserting, or the current record while
// editing.
bool TableModel::isEditedRow(int row) const
{
    if (m_newRow)
        return row == m_rows - 1;
    return m_table.state() == DataSet::State::Edit && row == m_table.recNo();
}

QVariant TableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows || index.column() >= m_columns.size())
        return {};
    const int inTable = m_tableColumn.at(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        if (inTable < 0)
            return {};
        // The edit role turns null into an empty string for the editor; the display role leaves
        // the cell blank.
        QVariant null = role == Qt::EditRole ? QVariant(QString()) : QVariant();
        if (isEditedRow(index.row())) {
            // The edit buffer; between the end of an insert and the model's notice there is none.
            QVariant v;
            // The buffer is read only in Insert or Edit; otherwise v stays invalid and the cell
            // shows as null.
            if (m_table.state() == DataSet::State::Insert || m_table.state() == DataSet::State::Edit)
                v = m_table.value(m_columns.at(index.column()));
            if (!v.isValid())
                return null;
            return MemTable::textOf(v, m_table.columns().at(inTable).type);
        }
        // Stored rows are read from the column directly, without a QVariant per cell.
        if (index.row() >= m_table.rowCount() || m_table.columnView(inTable).isNull(index.row()))
            return null;
        return m_table.cellText(index.row(), inTable);
    }
    case Qt::BackgroundRole:
        if (index.row() == currentRow())
            return kCurrentRowColor;
        return {};
    case Qt::ForegroundRole:
        if (index.row() == currentRow())
            return QColor(Qt::black);
        return {};
    case Qt::TextAlignmentRole:
        if (inTable >= 0) {
            const FieldType type = m_table.columns().at(inTable).type;
            // Integer, large-integer and float columns are right-aligned; a column absent from the
            // DataSet keeps the default.
            if (type == FieldType::Integer || type == FieldType::LargeInt || type == FieldType::Float)
                return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        }
        return {};
    default:
        return {};
    }
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= m_columns.size())
            return {};
        if (role == Qt::DisplayRole)
            return m_columns.at(section);
        if (role == Qt::BackgroundRole)
            return section == m_sortColumn ? kSortTitleColor : QColor(Qt::white);
        return {};
    }
    // Only the current row gets a glyph; other rows get an empty string.
    if (role != Qt::DisplayRole || section < 0 || section >= m_rows)
        return {};
    // The row indicator: the current row, marked by what is happening to it.
    if (section != currentRow())
        return QString();
    switch (m_table.state()) {
    case DataSet::State::Insert:
        return rowIndicators().at(2);
    case DataSet::State::Edit:
        return rowIndicators().at(1);
    default:
        return rowIndicators().at(0);
    }
}

Qt::ItemFlags TableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // Only the edited row's cells are editable, so views open editors there alone.
    if (isEditedRow(index.row()))
        f |= Qt::ItemIsEditable;
    return f;
}

bool TableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || !isEditedRow(index.row()))
        return false;
    const int inTable = m_tableColumn.value(index.column(), -1);
    if (inTable < 0)
        return false;
    const DataSet::State state = m_table.state();
    if (state != DataSet::State::Insert && state != DataSet::State::Edit)
        return false;
    QVariant v = value;
    // An emptied editor clears the value.
    if (v.typeId() == QMetaType::QString && v.toString().isEmpty())
        v = QVariant();
    try {
        // The new value, normalised to the column type, is compared with the buffer. An unchanged
        // value is accepted without setValue or a change notice.
        if (m_table.value(m_columns.at(index.column())) ==
            MemTable::normalized(v, m_table.columns().at(inTable).type))
            return true;
        m_table.setValue(inTable, v);
    } catch (const std::exception &) {
        // If normalising or setValue throws, the edit fails and the view keeps the buffer's value.
        return false;
    }
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

// Repaints the titles of the previous and new sort columns; -1 means none.
void TableModel::setSortColumn(int column)
{
    if (column == m_sortColumn)
        return;
    const int before = m_sortColumn;
    m_sortColumn = column;
    if (before >= 0)
        emit headerDataChanged(Qt::Horizontal, before, before);
    if (column >= 0)
        emit headerDataChanged(Qt::Horizontal, column, column);
}

void TableModel::notifyRowChanged(int row)
{
    // Out-of-range rows, such as -1 for no current row, are ignored.
    if (row < 0 || row >= m_rows || m_columns.isEmpty())
        return;
    emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
}

void TableModel::onStateChanged(DataSet::State state)
{
    if (state == DataSet::State::Insert && !m_newRow) {
        beginInsertRows(QModelIndex(), m_rows, m_rows);
        m_newRow = true;
        ++m_rows;
        endInsertRows();
    } else if (state != DataSet::State::Insert && m_newRow) {
        // Cancelled: the new row goes (a post has announced it already in onRowInserted).
        beginRemoveRows(QModelIndex(), m_rows - 1, m_rows - 1);
        m_newRow = false;
        --m_rows;
        endRemoveRows();
    }
    // The current row may have moved to or from the extra row, so the highlight is recomputed.
    onCurrentChanged(currentRow());
    // Repaints the current record so its cells switch between the stored values and the edit
    // buffer.
    if (state == DataSet::State::Browse || state == DataSet::State::Edit)
        notifyRowChanged(m_table.recNo());
}

void TableModel::onRowInserted(int row)
{
    // A posted insert: the new row stays where it was shown, now a stored row.
    if (m_newRow && row == m_rows - 1 && m_table.state() != DataSet::State::Insert) {
        m_newRow = false;
        notifyRowChanged(row);
        return;
    }
    // Any other insertion is a new row for the view.
    beginInsertRows(QModelIndex(), row, row);
    ++m_rows;
    endInsertRows();
}

void TableModel::onCurrentChanged(int /*row*/)
{
    // The signal's row is ignored and recomputed. A move from row 3 to 5 repaints the cells and
    // vertical headers of rows 3 and 5, and -1 on either side is skipped.
    const int now = currentRow();
    if (now == m_current)
        return;
    const int before = m_current;
    m_current = now;
    notifyRowChanged(before);
    notifyRowChanged(now);
    if (before >= 0 && before < m_rows)
        emit headerDataChanged(Qt::Vertical, before, before);
    if (now >= 0 && now < m_rows)
        emit headerDataChanged(Qt::Vertical, now, now);
}
