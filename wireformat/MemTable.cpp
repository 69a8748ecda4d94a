#include "wireformat/MemTable.h"

#include "wireformat/ServerError.h"

#include <algorithm>
#include <cmath>
#include <limits>

// ---- MemTable

namespace {

std::shared_ptr<MemStore> emptyStore(const QList<MemColumn> &columns)
{
    std::vector<FieldType> types;
    types.reserve(size_t(columns.size()));
    for (const MemColumn &c : columns)
        types.push_back(c.type);
    return std::make_shared<MemStore>(types);
}

} // namespace

MemTable::MemTable(QObject *parent) : QObject(parent), m_store(std::make_shared<MemStore>()) {}

MemTable::MemTable(const MemTable &other) : QObject(nullptr)
{
    copyFrom(other);
}

MemTable::MemTable(MemTable &&other) noexcept
    : QObject(nullptr), m_columns(std::move(other.m_columns)), m_store(std::move(other.m_store)),
      m_rowsCache(std::move(other.m_rowsCache)), m_buffer(std::move(other.m_buffer)), m_state(other.m_state),
      m_current(other.m_current), m_eof(other.m_eof), m_bof(other.m_bof)
{
    other.m_columns.clear();
    other.resetStore();
    other.m_state = State::Inactive;
    other.m_current = -1;
    other.m_eof = other.m_bof = true;
}

MemTable &MemTable::operator=(const MemTable &other)
{
    if (this != &other) {
        emit aboutToReset();
        copyFrom(other);
        emit reset();
        emit stateChanged(m_state);
        emit currentChanged(m_current);
    }
    return *this;
}

MemTable &MemTable::operator=(MemTable &&other) noexcept
{
    if (this != &other) {
        emit aboutToReset();
        m_columns = std::move(other.m_columns);
        m_store = std::move(other.m_store);
        m_rowsCache = std::move(other.m_rowsCache);
        m_buffer = std::move(other.m_buffer);
        m_state = other.m_state;
        m_current = other.m_current;
        m_eof = other.m_eof;
        m_bof = other.m_bof;
        other.m_columns.clear();
        other.resetStore();
        other.m_state = State::Inactive;
        other.m_current = -1;
        other.m_eof = other.m_bof = true;
        emit reset();
        emit stateChanged(m_state);
        emit currentChanged(m_current);
    }
    return *this;
}

MemTable::~MemTable() = default;

void MemTable::copyFrom(const MemTable &other)
{
    m_columns = other.m_columns;
    m_store = other.m_store; // shared until either side changes
    m_rowsCache = other.m_rowsCache;
    m_buffer = other.m_buffer;
    m_state = other.m_state;
    m_current = other.m_current;
    m_eof = other.m_eof;
    m_bof = other.m_bof;
}

MemStore &MemTable::writableStore()
{
    changed();
    if (m_store.use_count() > 1)
        m_store = std::make_shared<MemStore>(*m_store);
    return *m_store;
}

void MemTable::resetStore()
{
    changed();
    m_store = emptyStore(m_columns);
}

void MemTable::addColumn(const QString &name, FieldType type, int size)
{
    addColumn(MemColumn{name, type, size});
}

void MemTable::addColumn(const MemColumn &column)
{
    if (isActive())
        throw ServerError(
            tr("Não é possível acrescentar a coluna '%1' a uma tabela aberta.").arg(column.name));
    emit aboutToReset();
    writableStore().addColumn(column.type);
    m_columns.append(column);
    emit reset();
}

int MemTable::columnIndex(const QString &name) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int MemTable::requireColumn(const QString &name) const
{
    const int i = columnIndex(name);
    if (i < 0)
        throw ServerError(tr("Campo '%1' não encontrado.").arg(name));
    return i;
}

void MemTable::appendRow(const MemRow &row)
{
    if (row.size() > m_columns.size())
        throw ServerError(
            tr("A linha tem %1 valores para %2 colunas.").arg(row.size()).arg(m_columns.size()));
    MemRow stored;
    stored.reserve(m_columns.size());
    for (int i = 0; i < m_columns.size(); ++i)
        stored.append(i < row.size() ? normalized(row.at(i), m_columns.at(i).type) : QVariant());
    MemStore &store = writableStore();
    store.appendNullRow();
    const int at = store.rows() - 1;
    for (int i = 0; i < stored.size(); ++i)
        store.setValue(at, i, stored.at(i));
    // An open table that was empty now stands on its first row.
    if (isActive() && m_current < 0) {
        m_eof = false;
        setCurrent(0);
    }
    emit rowInserted(at);
}

// Date-times are held as Qt::UTC and handed out as local wall-clock time with the same fields.
static QVariant outward(const QVariant &v, FieldType type)
{
    if (type != FieldType::DateTime || !v.isValid())
        return v;
    const QDateTime dt = v.toDateTime();
    return QDateTime(dt.date(), dt.time());
}

QVariant MemTable::cell(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_columns.size())
        return {};
    if (m_columns.at(column).type == FieldType::DateTime)
        return columnView(column).isNull(row) ? QVariant() : QVariant(columnView(column).dateTime(row));
    return m_store->value(row, column);
}

QString MemTable::cellText(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_columns.size())
        return QString();
    const MemColumnView v = columnView(column);
    if (v.isNull(row))
        return QString();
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
        return textOf(cell(row, column), v.type());
    }
}

const QList<MemRow> &MemTable::rows() const
{
    if (!m_rowsCache) {
        auto rows = std::make_shared<QList<MemRow>>();
        rows->reserve(rowCount());
        for (int r = 0; r < rowCount(); ++r) {
            MemRow row;
            row.reserve(m_columns.size());
            for (int c = 0; c < m_columns.size(); ++c)
                row.append(m_store->value(r, c));
            rows->append(std::move(row));
        }
        m_rowsCache = std::move(rows);
    }
    return *m_rowsCache;
}

void MemTable::load(const QList<MemColumn> &columns, const QList<MemRow> &rows)
{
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
    emit aboutToReset();
    changed();
    m_columns = columns;
    m_store = store ? std::move(store) : emptyStore(columns);
    m_buffer.clear();
    m_state = State::Browse;
    const bool empty = rowCount() == 0;
    m_current = empty ? -1 : 0;
    m_bof = true;
    m_eof = empty;
    emit reset();
    emit stateChanged(m_state);
    emit currentChanged(m_current);
}

void MemTable::open()
{
    if (isActive())
        return;
    if (m_columns.isEmpty())
        throw ServerError(tr("A tabela não tem colunas."));
    emit aboutToReset();
    m_state = State::Browse;
    m_current = isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = isEmpty();
    emit reset();
    emit stateChanged(m_state);
    emit currentChanged(m_current);
}

void MemTable::close()
{
    if (!isActive() && isEmpty())
        return;
    emit aboutToReset();
    resetStore();
    m_buffer.clear();
    m_state = State::Inactive;
    m_current = -1;
    m_eof = m_bof = true;
    emit reset();
    emit stateChanged(m_state);
    emit currentChanged(m_current);
}

void MemTable::clear()
{
    close();
    if (m_columns.isEmpty())
        return;
    emit aboutToReset();
    m_columns.clear();
    resetStore();
    emit reset();
}

void MemTable::requireActive(const char *operation) const
{
    if (!isActive())
        throw ServerError(tr("Operação '%1' com a tabela fechada.").arg(QLatin1String(operation)));
}

void MemTable::requireBrowse(const char *operation) const
{
    requireActive(operation);
    if (m_state != State::Browse)
        throw ServerError(tr("Operação '%1' com a tabela em edição.").arg(QLatin1String(operation)));
}

void MemTable::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void MemTable::setCurrent(int row)
{
    if (m_current == row)
        return;
    m_current = row;
    emit currentChanged(row);
}

void MemTable::first()
{
    if (!isActive())
        return;
    if (m_state != State::Browse)
        cancel();
    m_bof = true;
    m_eof = isEmpty();
    setCurrent(isEmpty() ? -1 : 0);
}

void MemTable::last()
{
    if (!isActive())
        return;
    if (m_state != State::Browse)
        cancel();
    m_eof = true;
    m_bof = isEmpty();
    setCurrent(rowCount() - 1);
}

void MemTable::next()
{
    if (!isActive())
        return;
    if (m_state != State::Browse)
        post();
    m_bof = false;
    if (m_current + 1 < rowCount())
        setCurrent(m_current + 1);
    else
        m_eof = true;
}

void MemTable::prior()
{
    if (!isActive())
        return;
    if (m_state != State::Browse)
        post();
    m_eof = isEmpty();
    if (m_current > 0)
        setCurrent(m_current - 1);
    else
        m_bof = true;
}

bool MemTable::eof() const
{
    return !isActive() || m_eof;
}

bool MemTable::bof() const
{
    return !isActive() || m_bof;
}

void MemTable::setRecNo(int row)
{
    requireBrowse("setRecNo");
    if (row < 0 || row >= rowCount())
        throw ServerError(tr("Linha %1 fora da tabela.").arg(row));
    m_bof = m_eof = false;
    setCurrent(row);
}

QVariant MemTable::currentValue(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return {};
    if (m_state == State::Edit || m_state == State::Insert)
        return outward(m_buffer.value(column), m_columns.at(column).type);
    if (m_state == State::Inactive || m_current < 0)
        return {};
    return cell(m_current, column);
}

MemField MemTable::fieldByName(const QString &name)
{
    return MemField(this, requireColumn(name));
}

QVariant MemTable::value(const QString &name) const
{
    return currentValue(requireColumn(name));
}

bool MemTable::isNull(const QString &name) const
{
    return !value(name).isValid();
}

QString MemTable::asString(const QString &name) const
{
    return MemField(const_cast<MemTable *>(this), requireColumn(name)).asString();
}

qint32 MemTable::asInteger(const QString &name) const
{
    return MemField(const_cast<MemTable *>(this), requireColumn(name)).asInteger();
}

qint64 MemTable::asLargeInt(const QString &name) const
{
    return MemField(const_cast<MemTable *>(this), requireColumn(name)).asLargeInt();
}

double MemTable::asFloat(const QString &name) const
{
    return MemField(const_cast<MemTable *>(this), requireColumn(name)).asFloat();
}

bool MemTable::asBoolean(const QString &name) const
{
    return MemField(const_cast<MemTable *>(this), requireColumn(name)).asBoolean();
}

QDateTime MemTable::asDateTime(const QString &name) const
{
    return MemField(const_cast<MemTable *>(this), requireColumn(name)).asDateTime();
}

void MemTable::append()
{
    requireActive("append");
    if (m_state != State::Browse)
        post();
    m_buffer = MemRow(m_columns.size());
    setState(State::Insert);
}

void MemTable::edit()
{
    requireActive("edit");
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    if (m_current < 0)
        throw ServerError(tr("Não há registro para editar."));
    MemRow row;
    row.reserve(m_columns.size());
    for (int c = 0; c < m_columns.size(); ++c)
        row.append(m_store->value(m_current, c));
    m_buffer = std::move(row);
    setState(State::Edit);
}

void MemTable::setValue(const QString &name, const QVariant &value)
{
    setValue(requireColumn(name), value);
}

void MemTable::setValue(int column, const QVariant &value)
{
    if (m_state != State::Edit && m_state != State::Insert)
        throw ServerError(tr("A tabela não está em edição."));
    if (column < 0 || column >= m_columns.size())
        throw ServerError(tr("Coluna %1 não existe.").arg(column));
    m_buffer[column] = normalized(value, m_columns.at(column).type);
}

void MemTable::post()
{
    if (m_state == State::Insert) {
        MemStore &store = writableStore();
        store.appendNullRow();
        const int at = store.rows() - 1;
        for (int c = 0; c < m_buffer.size(); ++c)
            store.setValue(at, c, m_buffer.at(c));
        m_buffer.clear();
        m_state = State::Browse;
        emit rowInserted(at);
        emit stateChanged(m_state);
        m_bof = m_eof = false;
        setCurrent(at);
    } else if (m_state == State::Edit) {
        MemStore &store = writableStore();
        for (int c = 0; c < m_buffer.size(); ++c)
            store.setValue(m_current, c, m_buffer.at(c));
        m_buffer.clear();
        m_state = State::Browse;
        emit rowChanged(m_current);
        emit stateChanged(m_state);
    }
}

void MemTable::cancel()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    m_buffer.clear();
    setState(State::Browse);
}

void MemTable::remove()
{
    requireActive("remove");
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    cancel();
    if (m_current < 0)
        throw ServerError(tr("Não há registro para excluir."));
    const int at = m_current;
    emit rowAboutToBeRemoved(at);
    writableStore().removeRow(at);
    emit rowRemoved(at);
    if (rowCount() == 0) {
        m_eof = m_bof = true;
        setCurrent(-1);
    } else {
        m_current = -1; // force the notification even when the index stays the same
        setCurrent(std::min(at, rowCount() - 1));
    }
}

void MemTable::sortBy(const QString &name, Qt::SortOrder order)
{
    const int column = requireColumn(name);
    requireBrowse("sortBy");
    emit aboutToReset();
    const int n = rowCount();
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
            return v.int32(a) < v.int32(b) ? -1 : (v.int32(a) > v.int32(b) ? 1 : 0);
        case FieldType::LargeInt:
        case FieldType::DateTime:
            return v.int64(a) < v.int64(b) ? -1 : (v.int64(a) > v.int64(b) ? 1 : 0);
        case FieldType::Float:
            return v.real(a) < v.real(b) ? -1 : (v.real(a) > v.real(b) ? 1 : 0);
        case FieldType::Boolean:
            return int(v.boolean(a)) - int(v.boolean(b));
        }
        return 0;
    };
    std::stable_sort(sorted.begin(), sorted.end(), [&](int a, int b) {
        const int c = compare(a, b);
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    writableStore().permute(sorted);
    m_bof = true;
    m_eof = n == 0;
    m_current = n == 0 ? -1 : 0;
    emit reset();
    emit currentChanged(m_current);
}
