#include "wireformat/BinaryStorageWriter.h"

#include "wireformat/BinaryStorageSchema.h"
#include "wireformat/ServerError.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

using namespace binarystorage;

// A QString's UTF-16 is copied into the stream as it is.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the binary storage writer needs a little-endian target");

namespace {

class Writer
{
public:
    Writer() = default;

    QByteArray write(const MemTable &table, const QString &name);

    // Row by row: the head up to the opening of the row list, each row, then the rest and the dictionary.
    void beginTable(const QList<MemColumn> &columns, const QString &name);
    void row(const QVariant *values);
    QByteArray finishTable();
    qsizetype size() const { return m_used; }

private:
    // The names are the format's own (literals): a few dozen, looked up by a scan, which costs less than
    // hashing them as strings did for a small data set.
    quint16 nameIndex(std::string_view name)
    {
        for (size_t i = 0; i < m_dict.size(); ++i) {
            if (m_dict[i] == name)
                return quint16(i);
        }
        // 254 and 255 would read as object end/begin markers.
        if (m_dict.size() == kEnd) {
            m_dict.emplace_back("<end>");
            m_dict.emplace_back("<begin>");
        }
        const auto index = quint16(m_dict.size());
        m_dict.push_back(name);
        return index;
    }

    // The stream grows in m_out by doubling; m_used bytes of it are written. Appending through a raw pointer
    // keeps the per-value cost low: a large result is millions of small values.
    char *put(qsizetype n)
    {
        if (m_used + n > m_out.size()) {
            m_out.resize(std::max<qsizetype>({m_out.size() * 2, m_used + n, 4096}));
            m_data = m_out.data();
        }
        char *p = m_data + m_used;
        m_used += n;
        return p;
    }
    void u8(quint8 v) { *put(1) = char(v); }
    template <typename T> void le(T v) { qToLittleEndian<T>(v, put(sizeof(T))); }
    void f64(double d)
    {
        quint64 bits;
        std::memcpy(&bits, &d, sizeof d);
        le<quint64>(bits);
    }
    void wide(const QString &s)
    {
        le<quint32>(quint32(s.size() * 2));
        std::memcpy(put(s.size() * 2), s.utf16(), size_t(s.size()) * 2);
    }

    void begin(const char *name)
    {
        u8(kBegin);
        u8(quint8(nameIndex(name)));
    }
    void end() { u8(kEnd); }
    void propName(const char *name) { le<quint16>(nameIndex(name)); }
    void propBool(const char *name, bool v)
    {
        propName(name);
        u8(v ? 1 : 0);
    }
    void propInt(const char *name, qint32 v)
    {
        propName(name);
        le<qint32>(v);
    }
    void propUInt(const char *name, quint32 v)
    {
        propName(name);
        le<quint32>(v);
    }
    void propString(const char *name, const QString &v)
    {
        propName(name);
        wide(v);
    }
    void propEnum(const char *name, const char *identifier)
    {
        propName(name);
        le<quint16>(nameIndex(identifier));
    }

    void writeValue(FieldType type, const QVariant &v);

    QByteArray m_out;
    char *m_data = nullptr;
    qsizetype m_used = 0;
    std::vector<std::string_view> m_dict; // names in index order

    // Row by row.
    QList<MemColumn> m_columns;
    QList<int> m_order; // columns in stored order: large types last
    struct OpenSize
    {
        int column;
        qsizetype at; // offset of the Size value
        int longest;
    };
    QList<OpenSize> m_openSizes; // text columns without a declared size: the longest value, once known
    quint32 m_rows = 0;
    quint16 m_rowName = 0, m_rowIdName = 0, m_originalName = 0;
};

void Writer::writeValue(FieldType type, const QVariant &v)
{
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
        // A held string is written in place, not copied out of the variant.
        if (v.typeId() == QMetaType::QString)
            wide(*static_cast<const QString *>(v.constData()));
        else
            wide(v.toString());
        break;
    case FieldType::Integer:
        le<qint32>(v.toInt());
        break;
    case FieldType::LargeInt:
        le<qint64>(v.toLongLong());
        break;
    case FieldType::Float:
        f64(v.toDouble());
        break;
    case FieldType::Boolean:
        le<quint16>(v.toBool() ? 0xFFFF : 0);
        break;
    case FieldType::Date:
        le<qint32>(qint32(memdate::dayOf(v.toDate())));
        break;
    case FieldType::Time:
        le<qint32>(v.toTime().msecsSinceStartOfDay());
        break;
    case FieldType::DateTime: {
        const QDateTime dt = v.toDateTime();
        f64(double(memdate::msOf(dt.date(), dt.time())));
        break;
    }
    case FieldType::Blob: {
        const QByteArray b = v.toByteArray();
        le<quint32>(quint32(b.size()));
        std::memcpy(put(b.size()), b.constData(), size_t(b.size()));
        break;
    }
    }
}

void Writer::beginTable(const QList<MemColumn> &columns, const QString &name)
{
    if (columns.size() > kMaxColumns)
        throw ServerError(
            QStringLiteral("O formato binário comporta no máximo %1 colunas.").arg(kMaxColumns));
    m_columns = columns;
    std::memset(put(12), 0, 12);

    begin("Manager");
    begin("TableList");
    begin("Table");
    if (name != QLatin1String("Table"))
        propString("Name", name);
    propInt("TabID", 0);

    begin("ColumnList");
    for (int i = 0; i < columns.size(); ++i) {
        const MemColumn &c = columns.at(i);
        begin("Column");
        propString("Name", c.name);
        propString("SourceName", c.name);
        propInt("SourceID", i + 1);
        propEnum("DataType", writtenDataType(c.type));
        if (c.type == FieldType::String) {
            // Without a declared size, the longest value decides; it is filled in when the rows are done.
            propInt("Size", std::max(c.size, 1));
            if (c.size <= 0)
                m_openSizes.append({i, m_used - qsizetype(sizeof(qint32)), 1});
        }
        propBool("Searchable", true);
        propBool("AllowNull", true);
        if (isLargeType(c.type))
            propBool("BlobData", true);
        propBool("Base", true);
        propBool("OInUpdate", true);
        propBool("OInWhere", true);
        end();
    }
    end();
    begin("ConstraintList");
    end();
    begin("ViewList");
    end();

    begin("RowList");
    for (int i = 0; i < columns.size(); ++i) {
        if (!isLargeType(columns.at(i).type))
            m_order.append(i);
    }
    for (int i = 0; i < columns.size(); ++i) {
        if (isLargeType(columns.at(i).type))
            m_order.append(i);
    }
}

void Writer::row(const QVariant *values)
{
    // The names of a row enter the dictionary with the first row, in the order they are written.
    if (m_rows == 0) {
        m_rowName = nameIndex("Row");
        m_rowIdName = nameIndex("RowID");
        m_originalName = nameIndex("Original");
    }
    u8(kBegin);
    u8(quint8(m_rowName));
    le<quint16>(m_rowIdName);
    le<quint32>(m_rows++);
    u8(kBegin);
    u8(quint8(m_originalName));
    for (int i : std::as_const(m_order)) {
        const QVariant &v = values[i];
        if (!v.isValid())
            continue;
        le<quint16>(quint16(i));
        writeValue(m_columns.at(i).type, v);
    }
    for (OpenSize &open : m_openSizes) {
        const QVariant &v = values[open.column];
        if (!v.isValid())
            continue;
        const auto length =
            int(v.typeId() == QMetaType::QString ? static_cast<const QString *>(v.constData())->size()
                                                 : v.toString().size());
        open.longest = std::max(open.longest, length);
    }
    end();
    end();
}

QByteArray Writer::finishTable()
{
    end(); // RowList
    end(); // Table
    end(); // TableList
    begin("RelationList");
    end();
    end(); // Manager

    for (const OpenSize &open : std::as_const(m_openSizes))
        qToLittleEndian<qint32>(open.longest, m_data + open.at);
    const auto dictOffset = quint32(m_used);
    for (std::string_view n : m_dict) {
        le<quint16>(quint16(n.size() * 2));
        for (char c : n)
            le<quint16>(uchar(c));
    }
    std::memcpy(m_data, "ADBS", 4);
    qToLittleEndian<quint16>(kBinaryStorageWriteVersion, m_data + 4);
    qToLittleEndian<quint32>(dictOffset, m_data + 8);
    m_out.truncate(m_used);
    return std::move(m_out);
}

QByteArray Writer::write(const MemTable &table, const QString &name)
{
    beginTable(table.columns(), name);
    for (const MemRow &r : table.rows())
        row(r.constData());
    return finishTable();
}

} // namespace

QByteArray writeBinaryStorage(const MemTable &table, const QString &name)
{
    return Writer().write(table, name);
}

struct BinaryStorageWriter::Impl
{
    Writer writer;
};

BinaryStorageWriter::BinaryStorageWriter(const QList<MemColumn> &columns, const QString &name)
    : m_impl(std::make_unique<Impl>())
{
    m_impl->writer.beginTable(columns, name);
    m_columnCount = int(columns.size());
}

BinaryStorageWriter::~BinaryStorageWriter() = default;

void BinaryStorageWriter::appendRow(const QVariant *values)
{
    m_impl->writer.row(values);
}

qsizetype BinaryStorageWriter::size() const
{
    return m_impl->writer.size();
}

QByteArray BinaryStorageWriter::finish()
{
    return m_impl->writer.finishTable();
}
