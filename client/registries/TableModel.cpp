#include "client/registries/TableModel.h"

#include <QColor>

#include <utility>

const QColor TableModel::corLinhaAtual(166, 202, 240);
// The system's inactive-caption colour.
const QColor TableModel::corTituloOrdem(191, 205, 219);

TableModel::TableModel(DataSet &tabela, QStringList colunas, QObject *parent)
    : QAbstractTableModel(parent), m_tabela(tabela), m_colunas(std::move(colunas))
{
    connect(&tabela, &DataSet::aboutToReset, this, [this] { beginResetModel(); });
    connect(&tabela, &DataSet::reset, this, [this] {
        recarrega();
        endResetModel();
    });
    connect(&tabela, &DataSet::stateChanged, this, &TableModel::aoMudarEstado);
    connect(&tabela, &DataSet::rowInserted, this, &TableModel::aoInserirLinha);
    connect(&tabela, &DataSet::rowChanged, this, &TableModel::linhaMudou);
    connect(&tabela, &DataSet::rowAboutToBeRemoved, this, [this](int linha) {
        beginRemoveRows(QModelIndex(), linha, linha);
        --m_linhas;
        if (m_atual >= m_linhas)
            m_atual = -1;
    });
    connect(&tabela, &DataSet::rowRemoved, this, [this] { endRemoveRows(); });
    connect(&tabela, &DataSet::currentChanged, this, &TableModel::aoMudarLinhaAtual);
    recarrega();
}

void TableModel::recarrega()
{
    m_indiceNaTabela.clear();
    for (const QString &nome : std::as_const(m_colunas))
        m_indiceNaTabela.append(m_tabela.columnIndex(nome));
    m_linhaNova = m_tabela.state() == DataSet::State::Insert;
    m_linhas = m_tabela.rowCount() + (m_linhaNova ? 1 : 0);
    m_atual = linhaAtual();
}

int TableModel::linhaAtual() const
{
    if (!m_tabela.isActive())
        return -1;
    if (m_tabela.state() == DataSet::State::Insert)
        return m_tabela.rowCount();
    return m_tabela.recNo();
}

int TableModel::coluna(const QString &nome) const
{
    for (int i = 0; i < m_colunas.size(); ++i) {
        if (m_colunas.at(i).compare(nome, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int TableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_linhas;
}

int TableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_colunas.size());
}

bool TableModel::linhaEmEdicao(int linha) const
{
    if (m_linhaNova)
        return linha == m_linhas - 1;
    return m_tabela.state() == DataSet::State::Edit && linha == m_tabela.recNo();
}

QVariant TableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_linhas || index.column() >= m_colunas.size())
        return {};
    const int naTabela = m_indiceNaTabela.at(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        if (naTabela < 0)
            return {};
        QVariant nulo = role == Qt::EditRole ? QVariant(QString()) : QVariant();
        if (linhaEmEdicao(index.row())) {
            // The edit buffer; between the end of an insert and the model's notice there is none.
            QVariant valor;
            if (m_tabela.state() == DataSet::State::Insert || m_tabela.state() == DataSet::State::Edit)
                valor = m_tabela.value(m_colunas.at(index.column()));
            if (!valor.isValid())
                return nulo;
            return MemTable::textOf(valor, m_tabela.columns().at(naTabela).type);
        }
        // Stored rows are read from the column directly, without a QVariant per cell.
        if (index.row() >= m_tabela.rowCount() || m_tabela.columnView(naTabela).isNull(index.row()))
            return nulo;
        return m_tabela.cellText(index.row(), naTabela);
    }
    case Qt::BackgroundRole:
        if (index.row() == linhaAtual())
            return corLinhaAtual;
        return {};
    case Qt::ForegroundRole:
        if (index.row() == linhaAtual())
            return QColor(Qt::black);
        return {};
    case Qt::TextAlignmentRole:
        if (naTabela >= 0) {
            const FieldType tipo = m_tabela.columns().at(naTabela).type;
            if (tipo == FieldType::Integer || tipo == FieldType::LargeInt || tipo == FieldType::Float)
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
        if (section < 0 || section >= m_colunas.size())
            return {};
        if (role == Qt::DisplayRole)
            return m_colunas.at(section);
        if (role == Qt::BackgroundRole)
            return section == m_colunaOrdem ? corTituloOrdem : QColor(Qt::white);
        return {};
    }
    if (role != Qt::DisplayRole || section < 0 || section >= m_linhas)
        return {};
    // The row indicator: the current row, marked by what is happening to it.
    if (section != linhaAtual())
        return QString();
    switch (m_tabela.state()) {
    case DataSet::State::Insert:
        return QStringLiteral("*");
    case DataSet::State::Edit:
        return QStringLiteral("I");
    default:
        return QStringLiteral("▶");
    }
}

Qt::ItemFlags TableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (linhaEmEdicao(index.row()))
        f |= Qt::ItemIsEditable;
    return f;
}

bool TableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || !linhaEmEdicao(index.row()))
        return false;
    const int naTabela = m_indiceNaTabela.value(index.column(), -1);
    if (naTabela < 0)
        return false;
    const DataSet::State estado = m_tabela.state();
    if (estado != DataSet::State::Insert && estado != DataSet::State::Edit)
        return false;
    QVariant valor = value;
    // An emptied editor clears the value.
    if (valor.typeId() == QMetaType::QString && valor.toString().isEmpty())
        valor = QVariant();
    try {
        if (m_tabela.value(m_colunas.at(index.column())) ==
            MemTable::normalized(valor, m_tabela.columns().at(naTabela).type))
            return true;
        m_tabela.setValue(naTabela, valor);
    } catch (const std::exception &) {
        return false;
    }
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

void TableModel::defineColunaOrdem(int coluna)
{
    if (coluna == m_colunaOrdem)
        return;
    const int antes = m_colunaOrdem;
    m_colunaOrdem = coluna;
    if (antes >= 0)
        emit headerDataChanged(Qt::Horizontal, antes, antes);
    if (coluna >= 0)
        emit headerDataChanged(Qt::Horizontal, coluna, coluna);
}

void TableModel::linhaMudou(int linha)
{
    if (linha < 0 || linha >= m_linhas || m_colunas.isEmpty())
        return;
    emit dataChanged(index(linha, 0), index(linha, int(m_colunas.size()) - 1));
}

void TableModel::aoMudarEstado(DataSet::State estado)
{
    if (estado == DataSet::State::Insert && !m_linhaNova) {
        beginInsertRows(QModelIndex(), m_linhas, m_linhas);
        m_linhaNova = true;
        ++m_linhas;
        endInsertRows();
    } else if (estado != DataSet::State::Insert && m_linhaNova) {
        // Cancelled: the new row goes (a post has announced it already in aoInserirLinha).
        beginRemoveRows(QModelIndex(), m_linhas - 1, m_linhas - 1);
        m_linhaNova = false;
        --m_linhas;
        endRemoveRows();
    }
    aoMudarLinhaAtual(linhaAtual());
    if (estado == DataSet::State::Browse || estado == DataSet::State::Edit)
        linhaMudou(m_tabela.recNo());
}

void TableModel::aoInserirLinha(int linha)
{
    // A posted insert: the new row stays where it was shown, now a stored row.
    if (m_linhaNova && linha == m_linhas - 1 && m_tabela.state() != DataSet::State::Insert) {
        m_linhaNova = false;
        linhaMudou(linha);
        return;
    }
    beginInsertRows(QModelIndex(), linha, linha);
    ++m_linhas;
    endInsertRows();
}

void TableModel::aoMudarLinhaAtual(int /*linha*/)
{
    const int agora = linhaAtual();
    if (agora == m_atual)
        return;
    const int antes = m_atual;
    m_atual = agora;
    linhaMudou(antes);
    linhaMudou(agora);
    if (antes >= 0 && antes < m_linhas)
        emit headerDataChanged(Qt::Vertical, antes, antes);
    if (agora >= 0 && agora < m_linhas)
        emit headerDataChanged(Qt::Vertical, agora, agora);
}
