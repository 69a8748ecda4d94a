#include "wireformat/BinaryStorageReader.h"

#include "wireformat/BinaryStorageSchema.h"
#include "wireformat/ServerError.h"
#include "wireformat/Zlib.h"

#include <QVarLengthArray>
#include <QtEndian>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <span>

using namespace binarystorage;

// The stream's UTF-16 texts are copied, or kept in place, as the host's char16_t.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the binary storage reader needs a little-endian target");

namespace {

// The ANSI code page of the server is taken as Windows-1252 (an open point, kept here).
void decodeAnsiInto(const char *data, qsizetype size, char16_t *o)
{
    static const char16_t k80[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                     0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    for (qsizetype i = 0; i < size; ++i) {
        const auto c = quint8(data[i]);
        o[i] = (c >= 0x80 && c < 0xA0) ? k80[c - 0x80] : char16_t(c);
    }
}

QString decodeAnsi(const char *data, qsizetype size)
{
    QString out(size, Qt::Uninitialized);
    decodeAnsiInto(data, size, reinterpret_cast<char16_t *>(out.data()));
    return out;
}

// A GUID's text with its braces.
constexpr int kGuidLength = 38;

double fromExtended(const uchar *p)
{
    // x87 80-bit: 64-bit mantissa with explicit integer bit, 15-bit exponent, sign.
    const auto mantissa = qFromLittleEndian<quint64>(p);
    const auto se = qFromLittleEndian<quint16>(p + 8);
    const int exponent = se & 0x7FFF;
    const bool negative = se & 0x8000;
    if (exponent == 0 && mantissa == 0)
        return negative ? -0.0 : 0.0;
    if (exponent == 0x7FFF)
        return mantissa << 1 ? std::nan("") : (negative ? -HUGE_VAL : HUGE_VAL);
    const double value = std::ldexp(double(mantissa), exponent - 16383 - 63);
    return negative ? -value : value;
}

// Properties found in an object: (index into its PropDef list, value). Few per object, no heap for rows.
class PropValues
{
public:
    void add(int def, QVariant value) { m_values.append({def, std::move(value)}); }
    QVariant value(std::span<const PropDef> defs, const char *name,
                   const QVariant &fallback = QVariant()) const
    {
        for (const auto &p : m_values) {
            if (qstrcmp(defs[size_t(p.first)].name, name) == 0)
                return p.second;
        }
        return fallback;
    }

private:
    QVarLengthArray<QPair<int, QVariant>, 8> m_values;
};

struct ReadColumn
{
    MemColumn column;
    VK kind = VK::Wide;
};

class Reader
{
public:
    // inputSize: the bytes the caller was given (compressed or not); what the rows may allocate is capped
    // in proportion to it, so a small stream cannot make the reader exhaust memory. owned: the bytes are the
    // reader's alone, so UTF-16 text is left where it is (moved one byte down in place when it is not
    // 2-byte aligned) and the table's text cells point into the stream instead of a copy.
    Reader(const QByteArray &data, qsizetype inputSize, bool owned)
        : m_data(data), m_p(reinterpret_cast<const uchar *>(data.constData())),
          m_cellBudget(qint64(inputSize) * 256 + (qint64(1) << 20)),
          m_inPlace(owned && quintptr(m_p) % 2 == 0 && data.size() < qsizetype(MemStore::kOwnText))
    {}

    // UTF-16 bytes of the stream that text cells point at (in place only).
    qsizetype textInPlace() const { return m_textInPlace; }

    // Reads the stream in one pass; the first table's values go straight into its columns.
    void read(QList<ReadColumn> &columns, std::shared_ptr<MemStore> &store, QString &name);

private:
    // Bounds-checked primitive reads.
    void need(qsizetype n) const
    {
        if (n < 0 || m_pos + n > m_end) [[unlikely]]
            truncated();
    }
    // Out of line, so the checks above stay small enough to inline on the hot path.
    [[noreturn]] Q_DECL_COLD_FUNCTION Q_NEVER_INLINE void truncated() const
    {
        malformed(QStringLiteral("fim inesperado dos dados na posição %1").arg(m_pos));
    }
    quint8 u8()
    {
        need(1);
        return m_p[m_pos++];
    }
    quint8 peek() const
    {
        need(1);
        return m_p[m_pos];
    }
    template <typename T> T le()
    {
        need(sizeof(T));
        const T v = qFromLittleEndian<T>(m_p + m_pos);
        m_pos += sizeof(T);
        return v;
    }
    double f64()
    {
        const auto bits = le<quint64>();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    QString wide(qsizetype bytes)
    {
        if (bytes % 2)
            malformed(QStringLiteral("texto UTF-16 com tamanho ímpar"));
        need(bytes);
        if (bytes == 0)
            return QString(QLatin1String("")); // empty, not null
        QString s(bytes / 2, Qt::Uninitialized);
        auto *o = reinterpret_cast<char16_t *>(s.data());
        std::memcpy(o, m_p + m_pos, size_t(bytes));
        m_pos += bytes;
        return s;
    }

    void loadDictionary(qsizetype offset);
    QString dictName(quint16 index) const
    {
        if (index >= m_dict.size())
            malformed(QStringLiteral("índice de nome %1 fora do dicionário").arg(index));
        return m_dict.at(index);
    }
    void checkName(quint16 index) const
    {
        if (index >= m_dict.size())
            malformed(QStringLiteral("índice de nome %1 fora do dicionário").arg(index));
    }

    bool atBegin() const { return peek() == kBegin; }
    bool atEnd() const { return peek() == kEnd; }
    QString beginObject()
    {
        if (u8() != kBegin)
            malformed(QStringLiteral("objeto esperado na posição %1").arg(m_pos - 1));
        if (++m_depth > 8)
            malformed(QStringLiteral("objetos aninhados demais"));
        return dictName(u8());
    }
    // beginObject() for a "Row", comparing the name by index.
    void beginRow()
    {
        if (u8() != kBegin)
            malformed(QStringLiteral("objeto esperado na posição %1").arg(m_pos - 1));
        if (++m_depth > 8)
            malformed(QStringLiteral("objetos aninhados demais"));
        const quint8 name = u8();
        checkName(name);
        if (!m_isRow[name])
            malformed(QStringLiteral("objeto \"Row\" esperado"));
    }
    void endObject()
    {
        if (u8() != kEnd)
            malformed(QStringLiteral("fim de objeto esperado na posição %1").arg(m_pos - 1));
        --m_depth;
    }

    PropValues readProps(std::span<const PropDef> defs, const QString &owner);
    QVariant readPropValue(PT type);
    void readEmptyObject(const QString &name);
    void readJournal();
    void readTable(QList<ReadColumn> &columns, std::shared_ptr<MemStore> &store, QString &name);
    void readColumn(QList<ReadColumn> &columns);
    void readRow(const QList<ReadColumn> &columns, MemStore *store);
    void checkRowVersion(const QList<ReadColumn> &columns);
    void fillRowVersion(const QList<ReadColumn> &columns, MemStore &store, int row);
    void readInto(VK kind, MemStore &store, int row, int column);
    // After the first rows, sizes the columns for the rows the rest of the list seems to hold.
    void reserveFor(MemStore &store, qsizetype listStart) const;
    // Values that need more than a load, each read straight from its bytes.
    double single();
    double extended();
    double bcd();
    qint64 timeStamp();
    void guid(char16_t *text);
    // Checks a value and steps over it with the same checks as readInto, making nothing.
    void checkValue(VK kind);
    void skip(qsizetype n)
    {
        need(n);
        m_pos += n;
    }

    const QByteArray &m_data;
    const uchar *m_p;
    qsizetype m_pos = 0;
    qsizetype m_end = 0;
    int m_depth = 0;
    quint16 m_version = 0;
    QStringList m_dict;
    bool m_haveTable = false;
    struct RowNames
    {
        int original, current, proposed, rowId, rowState, rowPriorState, rsDeleted;
    } m_row{};
    qint64 m_cellBudget;
    bool m_inPlace = false;
    qsizetype m_textInPlace = 0;
    std::array<bool, 256> m_isRow{}; // per object name index: the name is "Row"
};

void Reader::loadDictionary(qsizetype offset)
{
    m_pos = offset;
    m_end = m_data.size();
    while (m_pos < m_end) {
        const auto bytes = le<quint16>();
        m_dict.append(wide(bytes));
    }
    if (m_dict.size() > 65535)
        malformed(QStringLiteral("dicionário de nomes grande demais"));
    // Names met once per row, looked up by index from here on.
    auto indexOf = [this](const char *name) { return int(m_dict.indexOf(QLatin1String(name))); };
    m_row = RowNames{indexOf("Original"),        indexOf("Current"),         indexOf("Proposed"),
                     indexOf(kRowProps[0].name), indexOf(kRowProps[1].name), indexOf(kRowProps[2].name),
                     indexOf("rsDeleted")};
    for (qsizetype i = 0; i < std::min<qsizetype>(m_dict.size(), 256); ++i)
        m_isRow[size_t(i)] = m_dict.at(i) == QLatin1String("Row");
}

void Reader::read(QList<ReadColumn> &columns, std::shared_ptr<MemStore> &store, QString &name)
{
    if (m_data.size() < 12 || !m_data.startsWith("ADBS"))
        malformed(QStringLiteral("assinatura \"ADBS\" ausente"));
    m_end = m_data.size();
    m_pos = 4;
    m_version = le<quint16>();
    if (m_version < kMinVersion || m_version > kMaxVersion)
        malformed(QStringLiteral("versão %1 não suportada").arg(m_version));
    // The 12-byte header is the documented one; a 10-byte header is tried only if its offset does not fit.
    qsizetype start = 12;
    qsizetype dictOffset = qFromLittleEndian<quint32>(m_p + 8);
    if (dictOffset < 12 || dictOffset > m_data.size() || m_p[12] != kBegin) {
        dictOffset = qFromLittleEndian<quint32>(m_p + 6);
        start = 10;
        if (dictOffset < 10 || dictOffset > m_data.size() || m_p[10] != kBegin)
            malformed(QStringLiteral("deslocamento do dicionário inválido"));
    }
    loadDictionary(dictOffset);
    m_pos = start;
    m_end = dictOffset;

    if (beginObject() != QLatin1String("Manager"))
        malformed(QStringLiteral("objeto \"Manager\" esperado"));
    const auto managerProps = readProps(kManagerProps, QStringLiteral("Manager"));
    Q_UNUSED(managerProps);
    while (!atEnd()) {
        const QString child = beginObject();
        if (child == QLatin1String("TableList")) {
            while (!atEnd()) {
                if (beginObject() != QLatin1String("Table"))
                    malformed(QStringLiteral("objeto \"Table\" esperado"));
                readTable(columns, store, name);
            }
            endObject();
        } else if (child == QLatin1String("RelationList")) {
            readEmptyObject(child);
        } else if (child == QLatin1String("UpdatesJournal")) {
            readJournal();
        } else {
            malformed(QStringLiteral("objeto \"%1\" inesperado").arg(child));
        }
    }
    endObject();
    if (!m_haveTable)
        malformed(QStringLiteral("nenhuma tabela no fluxo"));
}

QVariant Reader::readPropValue(PT type)
{
    switch (type) {
    case PT::Bool:
        return bool(u8());
    case PT::Int32:
        return le<qint32>();
    case PT::UInt32:
        return le<quint32>();
    case PT::Int64:
        return le<qint64>();
    case PT::Float:
    case PT::Date:
        return f64();
    case PT::String:
        return wide(le<quint32>());
    case PT::AnsiString: {
        const auto n = le<quint32>();
        need(n);
        const QString s = decodeAnsi(reinterpret_cast<const char *>(m_p + m_pos), n);
        m_pos += n;
        return s;
    }
    case PT::Enum:
        return dictName(le<quint16>());
    }
    return {};
}

// Properties in their written order; an absent one keeps its default (not in the result).
PropValues Reader::readProps(std::span<const PropDef> defs, const QString &owner)
{
    PropValues values;
    size_t next = 0;
    while (!atBegin() && !atEnd()) {
        const QString prop = dictName(le<quint16>());
        size_t i = next;
        while (i < defs.size() && (QLatin1String(defs[i].name) != prop || m_version < defs[i].minVersion ||
                                   m_version > defs[i].maxVersion))
            ++i;
        if (i == defs.size())
            malformed(QStringLiteral("propriedade \"%1\" inesperada em \"%2\"").arg(prop, owner));
        values.add(int(i), readPropValue(defs[i].type));
        next = i + 1;
    }
    return values;
}

void Reader::readEmptyObject(const QString &name)
{
    if (!atEnd())
        malformed(QStringLiteral("\"%1\" não vazia não é suportada").arg(name));
    endObject();
}

void Reader::readJournal()
{
    readProps(kJournalProps, QStringLiteral("UpdatesJournal"));
    while (!atEnd()) {
        if (beginObject() != QLatin1String("Changes"))
            malformed(QStringLiteral("objeto \"Changes\" esperado"));
        while (!atEnd()) {
            if (beginObject() != QLatin1String("Change"))
                malformed(QStringLiteral("objeto \"Change\" esperado"));
            readProps(kChangeProps, QStringLiteral("Change"));
            endObject();
        }
        endObject();
    }
    endObject();
}

void Reader::readTable(QList<ReadColumn> &columns, std::shared_ptr<MemStore> &store, QString &name)
{
    const auto props = readProps(kTableProps, QStringLiteral("Table"));
    // The first table of the stream is the data set; a query result has exactly one. Others are checked.
    const bool keep = !m_haveTable;
    if (keep)
        name = props.value(kTableProps, "Name", QStringLiteral("Table")).toString();
    QList<ReadColumn> readColumns;
    std::shared_ptr<MemStore> readStore;
    while (!atEnd()) {
        const QString child = beginObject();
        if (child == QLatin1String("ColumnList")) {
            if (readStore)
                malformed(QStringLiteral("\"ColumnList\" depois de \"RowList\""));
            readProps(kColumnListProps, child);
            while (!atEnd()) {
                if (beginObject() != QLatin1String("Column"))
                    malformed(QStringLiteral("objeto \"Column\" esperado"));
                readColumn(readColumns);
            }
            endObject();
        } else if (child == QLatin1String("ConstraintList") || child == QLatin1String("ViewList")) {
            readEmptyObject(child);
        } else if (child == QLatin1String("RowList")) {
            if (!readStore) {
                std::vector<FieldType> types;
                for (const ReadColumn &c : std::as_const(readColumns))
                    types.push_back(c.column.type);
                readStore = std::make_shared<MemStore>(types);
            }
            MemStore *target = keep ? readStore.get() : nullptr;
            const qsizetype listStart = m_pos;
            int seen = 0;
            while (!atEnd()) {
                beginRow();
                readRow(readColumns, target);
                if (target && ++seen == 64)
                    reserveFor(*target, listStart);
            }
            endObject();
        } else if (child == QLatin1String("UpdatesJournal")) {
            readJournal();
        } else {
            malformed(QStringLiteral("objeto \"%1\" inesperado em \"Table\"").arg(child));
        }
    }
    endObject();
    if (keep) {
        if (!readStore) {
            std::vector<FieldType> types;
            for (const ReadColumn &c : std::as_const(readColumns))
                types.push_back(c.column.type);
            readStore = std::make_shared<MemStore>(types);
        }
        readStore->shrinkToFit();
        columns = std::move(readColumns);
        store = std::move(readStore);
        m_haveTable = true;
    }
}

void Reader::reserveFor(MemStore &store, qsizetype listStart) const
{
    const qsizetype perRow = std::max<qsizetype>(1, (m_pos - listStart) / store.rows());
    const qsizetype left = m_end - m_pos;
    // Never more than the bytes left could fill (each value takes at least three bytes), nor than the cap.
    qsizetype more = left / perRow + left / perRow / 16 + 16;
    more = std::min(more, left / (qsizetype(3) * std::max(1, store.columnCount())) + 16);
    more = std::min<qsizetype>(more, m_cellBudget / std::max(1, store.columnCount()));
    const qsizetype rows = store.rows() + more;
    const qsizetype own = store.ownText().size();
    const qsizetype text = std::min(own + more * (own / store.rows() + 1), own + left / 2);
    store.reserveRows(rows, text);
}

void Reader::readColumn(QList<ReadColumn> &columns)
{
    const auto props = readProps(kColumnProps, QStringLiteral("Column"));
    endObject();
    ReadColumn c;
    c.column.name = props.value(kColumnProps, "Name").toString();
    const QString dataType = props.value(kColumnProps, "DataType", QStringLiteral("dtUnknown")).toString();
    const DataTypeDef *def = nullptr;
    for (const DataTypeDef &d : kDataTypes) {
        if (dataType == QLatin1String(d.name))
            def = &d;
    }
    if (!def)
        malformed(QStringLiteral("tipo de dado \"%1\" da coluna \"%2\" não suportado")
                      .arg(dataType, c.column.name));
    c.kind = def->kind;
    c.column.type = def->field;
    c.column.size = props.value(kColumnProps, "Size", 0).toInt();
    if (columns.size() >= kMaxColumns)
        malformed(QStringLiteral("colunas demais"));
    columns.append(c);
}

void Reader::readRow(const QList<ReadColumn> &columns, MemStore *store)
{
    // Row properties in their order: RowID, RowState, RowPriorState (all optional).
    int state = -1;
    int expected = 0;
    while (!atBegin() && !atEnd()) {
        const int prop = le<quint16>();
        if (prop == m_row.rowId && expected <= 0) {
            le<quint32>();
            expected = 1;
        } else if (prop == m_row.rowState && expected <= 1) {
            state = le<quint16>();
            expected = 2;
        } else if (prop == m_row.rowPriorState && expected <= 2) {
            le<quint16>();
            expected = 3;
        } else {
            malformed(
                QStringLiteral("propriedade \"%1\" inesperada em \"Row\"").arg(dictName(quint16(prop))));
        }
    }
    if (state >= 0)
        checkName(quint16(state)); // must name a dictionary entry
    // A deleted row is history, not data: its versions are only checked.
    if (state >= 0 && state == m_row.rsDeleted)
        store = nullptr;
    int row = -1;
    if (store) {
        // Every kept row costs a cell per column: what the rows may allocate is capped here.
        m_cellBudget -= std::max(1, int(columns.size()));
        if (m_cellBudget < 0)
            malformed(QStringLiteral("linhas demais para o tamanho dos dados"));
        store->appendNullRow();
        row = store->rows() - 1;
    }
    // Every version is checked; the row takes its current version, else its original.
    bool haveOriginal = false;
    bool haveCurrent = false;
    bool filled = false;
    while (!atEnd()) {
        if (u8() != kBegin)
            malformed(QStringLiteral("objeto esperado na posição %1").arg(m_pos - 1));
        const int version = u8();
        checkName(quint16(version));
        ++m_depth; // ended by checkRowVersion / fillRowVersion
        if (version == m_row.original || version == m_row.current) {
            // The current version wins over the original, whichever comes first.
            const bool current = version == m_row.current;
            if (store && (current || !haveCurrent)) {
                if (filled)
                    store->nullRow(row);
                fillRowVersion(columns, *store, row);
                filled = true;
            } else {
                checkRowVersion(columns);
            }
            (current ? haveCurrent : haveOriginal) = true;
        } else if (version == m_row.proposed) {
            checkRowVersion(columns);
        } else {
            malformed(QStringLiteral("objeto \"%1\" inesperado em \"Row\"").arg(dictName(quint16(version))));
        }
    }
    endObject();
    if (store && !haveOriginal && !haveCurrent)
        store->popRow();
}

// Checks one row version up to its end, making nothing.
void Reader::checkRowVersion(const QList<ReadColumn> &columns)
{
    const ReadColumn *defs = columns.constData();
    const auto count = quint16(columns.size());
    while (!atEnd()) {
        const auto index = le<quint16>();
        if (index >= count)
            malformed(QStringLiteral("índice de coluna %1 fora da tabela").arg(index));
        checkValue(defs[index].kind);
    }
    endObject();
}

// Reads one row version into a row of the columns.
void Reader::fillRowVersion(const QList<ReadColumn> &columns, MemStore &store, int row)
{
    const ReadColumn *defs = columns.constData();
    const auto count = quint16(columns.size());
    while (!atEnd()) {
        const auto index = le<quint16>();
        if (index >= count)
            malformed(QStringLiteral("índice de coluna %1 fora da tabela").arg(index));
        readInto(defs[index].kind, store, row, index);
    }
    endObject();
}

void Reader::readInto(VK kind, MemStore &store, int row, int column)
{
    ColumnData &c = store.column(column);
    switch (kind) {
    case VK::Boolean:
        c.b[row] = le<quint16>() != 0 ? 1 : 0;
        break;
    case VK::SByte:
        c.i32[row] = qint8(u8()); // NOLINT(bugprone-signed-char-misuse): the stored byte is signed
        break;
    case VK::Byte:
        c.i32[row] = u8();
        break;
    case VK::Int16:
        c.i32[row] = le<qint16>();
        break;
    case VK::UInt16:
        c.i32[row] = le<quint16>();
        break;
    case VK::Int32:
        c.i32[row] = le<qint32>();
        break;
    case VK::UInt32:
        c.i64[row] = le<quint32>();
        break;
    case VK::Int64:
        c.i64[row] = le<qint64>();
        break;
    case VK::UInt64: {
        const auto v = le<quint64>();
        if (v > quint64(std::numeric_limits<qint64>::max()))
            malformed(QStringLiteral("inteiro sem sinal grande demais"));
        c.i64[row] = qint64(v);
        break;
    }
    case VK::Single:
        c.f64[row] = single();
        break;
    case VK::Double:
        c.f64[row] = f64();
        break;
    case VK::Extended:
        c.f64[row] = extended();
        break;
    case VK::Currency:
        c.f64[row] = double(le<qint64>()) / 10000.0;
        break;
    case VK::Bcd:
        c.f64[row] = bcd();
        break;
    case VK::DateTime: {
        const double ms = f64();
        if (!std::isfinite(ms) || std::fabs(ms) > 1e17)
            malformed(QStringLiteral("data e hora fora do intervalo"));
        c.i64[row] = qint64(std::llround(ms));
        break;
    }
    case VK::DateTimeStamp:
        c.i64[row] = timeStamp();
        break;
    case VK::Date: {
        const auto day = le<qint32>();
        if (!dateFromDayNumber(day).isValid())
            malformed(QStringLiteral("data inválida"));
        c.i32[row] = day;
        break;
    }
    case VK::Time: {
        const auto ms = le<qint32>();
        if (ms < 0 || ms >= 86400000)
            malformed(QStringLiteral("hora inválida"));
        c.i32[row] = ms;
        break;
    }
    case VK::Wide: {
        const auto n = le<quint32>();
        if (n % 2)
            malformed(QStringLiteral("texto UTF-16 com tamanho ímpar"));
        need(n);
        if (m_inPlace) {
            // The length before the text has been read: an odd start moves down onto its last byte.
            qsizetype at = m_pos;
            if (at % 2) {
                --at;
                std::memmove(const_cast<uchar *>(m_p) + at, m_p + m_pos, n);
            }
            store.setBaseTextCell(row, column, quint32(at / 2), n / 2);
            m_textInPlace += n;
            m_pos += n;
            return;
        }
        char16_t *to = store.setTextUninitialized(row, column, n / 2);
        if (n)
            std::memcpy(to, m_p + m_pos, n);
        m_pos += n;
        return;
    }
    case VK::Ansi: {
        const auto n = le<quint32>();
        need(n);
        decodeAnsiInto(reinterpret_cast<const char *>(m_p + m_pos), n,
                       store.setTextUninitialized(row, column, n));
        m_pos += n;
        return;
    }
    case VK::Bytes: {
        const auto n = le<quint32>();
        need(n);
        store.setBytes(row, column, reinterpret_cast<const char *>(m_p + m_pos), n);
        m_pos += n;
        return;
    }
    case VK::Guid: {
        char16_t text[kGuidLength];
        guid(text);
        store.setText(row, column, text, kGuidLength);
        return;
    }
    }
    c.clearNull(row);
}

double Reader::single()
{
    const auto bits = le<quint32>();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return double(f);
}

double Reader::extended()
{
    need(10);
    const double d = fromExtended(m_p + m_pos);
    m_pos += 10;
    return d;
}

// A packed decimal: its length n, then precision, sign and scale, then the digits two to a byte. The value is
// the correctly rounded double of its digits, as parsing them as text gives, without making the text: up to
// 19 significant digits fit an integer, and one that a double holds exactly (below 2^53) divided by an exact
// power of ten (up to 10^22) is a single correctly rounded operation. Longer ones (a precision beyond a
// double's digits) are parsed from their characters on the stack.
double Reader::bcd()
{
    static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr quint64 kExact = quint64(1) << 53;
    const quint8 n = u8();
    need(n);
    if (n < 2)
        malformed(QStringLiteral("valor BCD curto demais"));
    const uchar *b = m_p + m_pos;
    const int precision = b[0];
    const bool negative = b[1] & 0x80;
    const int scale = b[1] & 0x3F;
    if (precision > 2 * (n - 2) || scale > precision)
        malformed(QStringLiteral("valor BCD inválido"));
    quint64 mantissa = 0;
    int significant = 0;
    for (int i = 0; i < precision; ++i) {
        const uchar byte = b[2 + i / 2];
        const int digit = i % 2 ? byte & 0x0F : byte >> 4;
        if (digit > 9)
            malformed(QStringLiteral("dígito BCD inválido"));
        if (significant || digit) {
            ++significant;
            mantissa = mantissa * 10 + quint64(digit); // wraps past 19 digits: then unused
        }
    }
    double v = 0;
    if (significant <= 19 && mantissa <= kExact && scale < int(std::size(kPow10))) {
        v = double(mantissa) / kPow10[scale];
    } else {
        // At most 255 digits and the point.
        char text[258];
        char *o = text;
        for (int i = 0; i < precision; ++i) {
            if (i == precision - scale)
                *o++ = '.';
            const uchar byte = b[2 + i / 2];
            *o++ = char('0' + (i % 2 ? byte & 0x0F : byte >> 4));
        }
        // Beyond the largest double the parse overflows: infinity, as the text's parse gave.
        if (std::from_chars(text, o, v).ec == std::errc::result_out_of_range)
            v = HUGE_VAL;
    }
    m_pos += n;
    return negative ? -v : v;
}

// The time stamp's fields (year, month, day, hour, minute, second, then milliseconds as UInt32) as
// milliseconds from day 1; a date or time that does not exist is malformed, not midnight.
qint64 Reader::timeStamp()
{
    const auto y = le<quint16>();
    const auto mo = le<quint16>();
    const auto d = le<quint16>();
    const auto h = le<quint16>();
    const auto mi = le<quint16>();
    const auto s = le<quint16>();
    const auto fraction = le<quint32>();
    const QDate date(y, mo, d);
    if (!date.isValid() || h > 23 || mi > 59 || s > 59)
        malformed(QStringLiteral("carimbo de data e hora inválido"));
    return memdate::dayOf(date) * memdate::kMsPerDay + ((h * 60 + mi) * 60 + s) * qint64(1000) +
           std::min<quint32>(fraction, 999);
}

// {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}: the first three fields little-endian, the last eight bytes in
// order.
void Reader::guid(char16_t *text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    need(16);
    const uchar *g = m_p + m_pos;
    const uchar bytes[16] = {g[3], g[2], g[1],  g[0],  g[5],  g[4],  g[7],  g[6],
                             g[8], g[9], g[10], g[11], g[12], g[13], g[14], g[15]};
    char16_t *o = text;
    *o++ = u'{';
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            *o++ = u'-';
        *o++ = char16_t(kHex[bytes[i] >> 4]);
        *o++ = char16_t(kHex[bytes[i] & 15]);
    }
    *o = u'}';
    m_pos += 16;
}

void Reader::checkValue(VK kind)
{
    switch (kind) {
    case VK::SByte:
    case VK::Byte:
        skip(1);
        return;
    case VK::Boolean:
    case VK::Int16:
    case VK::UInt16:
        skip(2);
        return;
    case VK::Int32:
    case VK::UInt32:
    case VK::Single:
        skip(4);
        return;
    case VK::Int64:
    case VK::Double:
    case VK::Currency:
        skip(8);
        return;
    case VK::Extended:
        skip(10);
        return;
    case VK::Guid:
        skip(16);
        return;
    case VK::UInt64:
        if (le<quint64>() > quint64(std::numeric_limits<qint64>::max()))
            malformed(QStringLiteral("inteiro sem sinal grande demais"));
        return;
    case VK::DateTime: {
        const double ms = f64();
        if (!std::isfinite(ms) || std::fabs(ms) > 1e17)
            malformed(QStringLiteral("data e hora fora do intervalo"));
        return;
    }
    case VK::Date:
        if (!dateFromDayNumber(le<qint32>()).isValid())
            malformed(QStringLiteral("data inválida"));
        return;
    case VK::Time: {
        const auto ms = le<qint32>();
        if (ms < 0 || ms >= 86400000)
            malformed(QStringLiteral("hora inválida"));
        return;
    }
    case VK::Wide: {
        const auto n = le<quint32>();
        if (n % 2)
            malformed(QStringLiteral("texto UTF-16 com tamanho ímpar"));
        skip(n);
        return;
    }
    case VK::Ansi:
    case VK::Bytes:
        skip(le<quint32>());
        return;
    case VK::Bcd:
        bcd();
        return;
    case VK::DateTimeStamp:
        timeStamp();
        return;
    }
}

} // namespace

namespace {

// The most a stream's name dictionary may take: a query result's dictionary is a fixed vocabulary of object,
// property and type names (a few kilobytes).
constexpr qsizetype kMaxDictionaryBytes = qsizetype(1) << 20;

// The first bytes of an inflated stream: refused at once unless they begin a binary storage stream; else
// the dictionary offset they give bounds the rest.
zlibstream::Bound checkStreamHead(QByteArrayView head)
{
    if (head.size() < 13 || !head.startsWith("ADBS"))
        malformed(QStringLiteral("assinatura \"ADBS\" ausente"));
    const auto *p = reinterpret_cast<const uchar *>(head.data());
    const auto version = qFromLittleEndian<quint16>(p + 4);
    if (version < kMinVersion || version > kMaxVersion)
        malformed(QStringLiteral("versão %1 não suportada").arg(version));
    // Either header layout (see Reader::read); the larger offset that fits bounds the stream.
    qsizetype offset = -1;
    if (p[12] == kBegin)
        offset = qFromLittleEndian<quint32>(p + 8);
    if (p[10] == kBegin)
        offset = std::max<qsizetype>(offset, qFromLittleEndian<quint32>(p + 6));
    if (offset < 10)
        malformed(QStringLiteral("deslocamento do dicionário inválido"));
    return {offset + (qsizetype(64) << 10), offset + kMaxDictionaryBytes};
}

void readStream(QByteArray stream, MemTable &table, QString *name)
{
    const qsizetype inputSize = stream.size();
    QByteArray raw;
    bool owned = false;
    if (!stream.startsWith("ADBS") && zlibstream::looksCompressed(stream)) {
        raw = zlibstream::inflate(stream, zlibstream::kMaxOutput, checkStreamHead);
        stream = QByteArray(); // the compressed bytes go before the columns grow
        owned = true;
    } else {
        raw = std::move(stream);
    }
    QList<ReadColumn> columns;
    std::shared_ptr<MemStore> store;
    QString tableName;
    Reader reader(raw, inputSize, owned);
    reader.read(columns, store, tableName);
    if (reader.textInPlace() > 0) {
        // Text is read where it was inflated. When it is a small part of the stream, it is copied out
        // instead, so the table does not keep the rest of the stream for it.
        if (reader.textInPlace() >= raw.size() / 4)
            store->setBaseText(std::move(raw));
        else
            store->ownAllText(raw);
    }
    raw = QByteArray();
    QList<MemColumn> memColumns;
    memColumns.reserve(columns.size());
    for (const ReadColumn &c : std::as_const(columns))
        memColumns.append(c.column);
    table.load(memColumns, std::move(store));
    if (name)
        *name = tableName;
}

} // namespace

MemTable readBinaryStorage(const QByteArray &stream, QString *name)
{
    MemTable table;
    readStream(stream, table, name);
    return table;
}

MemTable readBinaryStorage(QByteArray &&stream, QString *name)
{
    MemTable table;
    readStream(std::move(stream), table, name);
    return table;
}
