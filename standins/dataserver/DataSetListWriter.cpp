/*
 * Builds a data-set-list reply body from a query result: the rows become a binary storage stream,
 * which is zlib-compressed at level 1 by a libdeflate compressor drawn from a process-wide pool,
 * then Base64-encoded straight into fixed JSON text around the data set's name. reply runs
 * compress, then replyFromCompressed.
 */
#include "standins/dataserver/DataSetListWriter.h"

#include "wireformat/BinaryStorage.h"

#include <libdeflate.h>

#include <QScopeGuard>

#include <algorithm>
#include <mutex>
#include <new>
#include <string_view>
#include <vector>

namespace {
// Text, and any value outside the listed cases, falls through to String.
FieldType fieldType(QueryResult::Type type)
{
    switch (type) {
    case QueryResult::Type::Integer:
        return FieldType::Integer;
    case QueryResult::Type::Integer64:
        return FieldType::LargeInt;
    case QueryResult::Type::Real:
        return FieldType::Float;
    case QueryResult::Type::Boolean:
        return FieldType::Boolean;
    case QueryResult::Type::Date:
        return FieldType::Date;
    case QueryResult::Type::Time:
        return FieldType::Time;
    case QueryResult::Type::DateTime:
        return FieldType::DateTime;
    case QueryResult::Type::Text:
        break;
    }
    return FieldType::String;
}

// Level-1 compressors, made when a reply finds none free and kept for the next ones: as many as replies
// were ever compressed at once (about 200 KiB each), whichever threads serve them.
class Compressors
{
public:
    Compressors() = default;
    ~Compressors()
    {
        for (libdeflate_compressor *c : m_free)
            libdeflate_free_compressor(c);
    }
    Compressors(const Compressors &) = delete;
    Compressors &operator=(const Compressors &) = delete;

    // Pops a pooled compressor under the lock but allocates a new one only after releasing it, so
    // other threads are not held up by the allocation; a failed allocation throws std::bad_alloc.
    libdeflate_compressor *take()
    {
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            if (!m_free.empty()) {
                libdeflate_compressor *c = m_free.back();
                m_free.pop_back();
                return c;
            }
        }
        libdeflate_compressor *c = libdeflate_alloc_compressor(1);
        if (!c)
            throw std::bad_alloc();
        return c;
    }
    void give(libdeflate_compressor *c)
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_free.push_back(c);
    }

private:
    std::mutex m_lock;
    std::vector<libdeflate_compressor *> m_free;
};

Compressors &compressors()
{
    // A function-local static, built on first use with thread-safe initialisation and destroyed at
    // exit, when its destructor frees every pooled compressor.
    static Compressors all;
    return all;
}

// Base64 lines of the data set's string: a line break after every 76 characters, none after the last.
constexpr qsizetype kLineChars = 76;
// Inside the JSON string a line break is written as the escapes \r\n.
constexpr std::string_view kJsonLineBreak = "\\r\\n";

qsizetype base64Chars(qsizetype bytes)
{
    // Four characters per started group of three bytes, padding included: 4 bytes give (6 / 3) * 4
    // = 8.
    return (bytes + 2) / 3 * 4;
}

qsizetype lineBreaks(qsizetype chars)
{
    // Breaks fall only between full lines: 76 characters give 0, 77 give 1, 153 give 2.
    return chars > 0 ? (chars - 1) / kLineChars : 0;
}

// Appends the Base64 lines of `data` to `out`, line breaks as JSON escapes.
void appendBase64Lines(std::string &out, QByteArrayView data)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const qsizetype chars = base64Chars(data.size());
    const size_t start = out.size();
    // Grows the string once to its exact final size, each break taking the four characters of its
    // escape: 100 bytes give 136 characters and 1 break, 140 in all.
    out.resize(start + size_t(chars + lineBreaks(chars) * qsizetype(kJsonLineBreak.size())));
    char *o = out.data() + start;
    const auto *in = reinterpret_cast<const uchar *>(data.data());
    const qsizetype whole = data.size() / 3 * 3;
    qsizetype onLine = 0;
    auto put4 = [&](quint32 group, int valid) {
        // A break goes before a group only once the line is full, so none follows the last group;
        // 76 being a multiple of 4, no group is split across lines.
        if (onLine == kLineChars) {
            o = std::copy(kJsonLineBreak.begin(), kJsonLineBreak.end(), o);
            onLine = 0;
        }
        o[0] = kAlphabet[(group >> 18) & 63];
        o[1] = kAlphabet[(group >> 12) & 63];
        o[2] = valid > 1 ? kAlphabet[(group >> 6) & 63] : '=';
        o[3] = valid > 2 ? kAlphabet[group & 63] : '=';
        o += 4;
        onLine += 4;
    };
    for (qsizetype i = 0; i < whole; i += 3)
        put4(quint32(in[i]) << 16 | quint32(in[i + 1]) << 8 | in[i + 2], 3);
    // One leftover byte gives two characters and "==", two give three and "=".
    if (const qsizetype rest = data.size() - whole; rest == 1)
        put4(quint32(in[whole]) << 16, 1);
    else if (rest == 2)
        put4(quint32(in[whole]) << 16 | quint32(in[whole + 1]) << 8, 2);
}

// A JSON string's text as Qt's writer escapes it (the data set's name).
void appendJsonText(std::string &out, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // Bytes from 0x80 up, the UTF-8 of non-ASCII characters, are copied unescaped.
    for (const char ch : utf8) {
        const auto c = static_cast<uchar>(ch);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                static constexpr char kHex[] = "0123456789abcdef";
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 15];
            } else {
                out += ch;
            }
        }
    }
}

// The marshalled data-set list as Qt's compact writer gives it (members in key order), in the pieces around
// the name and the data set's string.
constexpr std::string_view kBeforeName =
    R"({"result":[{"fields":{"FDataSets":{"fields":{"FMembers":[{"fields":{"FJsonString":{"fields":)"
    R"({"FOwned":true,"FStrBuffer":{"fields":{"FData":")";
constexpr std::string_view kAfterNameText = R"(","FLength":)";
constexpr std::string_view kBeforeValue =
    R"(,"FMaxCapacity":2147483647},"id":5,"type":"System.SysUtils.TStringBuilder"}},"id":4,)"
    R"("type":"System.JSON.TJSONString"},"FJsonValue":{"fields":{"FOwned":true,"FStrBuffer":{"fields":{"FData":")";
constexpr std::string_view kAfterValue =
    R"(,"FMaxCapacity":2147483647},"id":7,"type":"System.SysUtils.TStringBuilder"}},"id":6,)"
    R"("type":"System.JSON.TJSONString"},"FOwned":true},"id":3,"type":"System.JSON.TJSONPair"}],"FOwned":true},)"
    R"("id":2,"type":"System.JSON.TJSONObject"}},"id":1,"type":"Data.FireDACJSONReflect.TFDJSONDataSets"}]})";
} // namespace

namespace DataSetListWriter {

QList<MemColumn> memColumns(const QList<QueryResult::Column> &columns)
{
    QList<MemColumn> r;
    r.reserve(columns.size());
    for (const QueryResult::Column &c : columns)
        r.append(MemColumn{c.name, fieldType(c.type), c.size});
    return r;
}

// Rows go to the writer in the result's order; finish gives the whole stream.
QByteArray binaryStorage(const QueryResult &result, const QString &name)
{
    BinaryStorageWriter writer(memColumns(result.columns), name);
    for (const QVariantList &row : result.rows)
        writer.appendRow(row.constData());
    return writer.finish();
}

QByteArray compress(QByteArrayView data)
{
    libdeflate_compressor *c = compressors().take();
    // The guard returns the compressor to the pool on every exit, a throwing allocation of the
    // output included.
    const auto giveBack = qScopeGuard([c] { compressors().give(c); });
    // The buffer is sized by libdeflate's bound for this input, so compression fits, then cut to
    // the n bytes written.
    QByteArray out(qsizetype(libdeflate_zlib_compress_bound(c, size_t(data.size()))), Qt::Uninitialized);
    const size_t n =
        libdeflate_zlib_compress(c, data.data(), size_t(data.size()), out.data(), size_t(out.size()));
    out.truncate(qsizetype(n));
    return out;
}

std::string replyFromCompressed(const QString &name, QByteArrayView compressed)
{
    const qsizetype chars = base64Chars(compressed.size());
    // The string's length as the list declares it: the line breaks count as the two characters they are.
    const qsizetype length = chars + 2 * lineBreaks(chars);
    std::string out;
    // Reserves six bytes per name unit, the longest escape, four per line break and 48 more for
    // the two lengths, so the appends fit without reallocating.
    out.reserve(kBeforeName.size() + size_t(name.size()) * 6 + kAfterNameText.size() + kBeforeValue.size() +
                size_t(chars + lineBreaks(chars) * 4) + kAfterValue.size() + 48);
    out += kBeforeName;
    appendJsonText(out, name);
    out += kAfterNameText;
    // FLength counts the name's UTF-16 units, not the bytes written for it.
    out += std::to_string(name.size());
    out += kBeforeValue;
    appendBase64Lines(out, compressed);
    // The same text closes the value string and opens its length.
    out += kAfterNameText;
    // Each break counts as two here though it took four bytes above: 136 characters with 1 break
    // declare 138.
    out += std::to_string(length);
    out += kAfterValue;
    return out;
}

std::string reply(const QString &name, const QByteArray &binaryStorage)
{
    return replyFromCompressed(name, compress(binaryStorage));
}

} // namespace DataSetListWriter
