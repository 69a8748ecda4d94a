/*
 * Converts data-set lists between in-memory tables and the JSON result element. Writing turns each
 * table into its binary storage stream, compresses it with zlib, Base64-encodes it in 76-character
 * CRLF lines, and Marshaller wraps the name/text pairs in an object graph with numbered ids.
 * Reading walks a jsontree: Unmarshaller indexes every id once so "ref" values can be followed,
 * and the names and still-encoded texts go into a pending list. Only after the tree is dropped is
 * each text Base64-decoded in its own buffer and read as binary storage.
 */
#include "wireformat/DataSetList.h"

#include "wireformat/BinaryStorage.h"
#include "wireformat/JsonTree.h"
#include "wireformat/ServerError.h"
#include "wireformat/Zlib.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>

#include <array>
#include <optional>
#include <type_traits>

namespace {

// Every reading error in this file goes through here. Being noreturn lets a function such as
// Unmarshaller::text end on this call with no return after it.
[[noreturn]] void malformed(const QString &why)
{
    throw ServerError(QStringLiteral("Lista de data sets inválida: %1").arg(why));
}

const QString kType = QStringLiteral("type");
const QString kId = QStringLiteral("id");
const QString kFields = QStringLiteral("fields");

// ---- writing the marshalled form

class Marshaller
{
public:
    // The id written here is the number that a "ref" in a reply can name on reading.
    static QJsonObject object(const QString &type, const QJsonObject &fields, int id)
    {
        return QJsonObject{{kType, type}, {kId, id}, {kFields, fields}};
    }

    QJsonObject jsonString(const QString &text)
    {
        // The string object takes its id before its builder does, so ids rise in nesting order.
        // With m_next at 3, the first pair is 3, its key string 4 with builder 5, and its value
        // string 6 with builder 7; the next pair starts at 8.
        const int stringId = m_next++;
        const int builderId = m_next++;
        const QJsonObject builder = object(QStringLiteral("System.SysUtils.TStringBuilder"),
                                           QJsonObject{{QStringLiteral("FData"), text},
                                                       {QStringLiteral("FLength"), int(text.size())},
                                                       {QStringLiteral("FMaxCapacity"), 2147483647}},
                                           builderId);
        return object(QStringLiteral("System.JSON.TJSONString"),
                      QJsonObject{{QStringLiteral("FStrBuffer"), builder}, {QStringLiteral("FOwned"), true}},
                      stringId);
    }

    // Names with their data-set strings, in list order.
    QJsonValue list(const QList<QPair<QString, QString>> &sets)
    {
        // Restarting at 3 lets one Marshaller be reused. Ids 1 and 2 are the outer result element
        // and the inner object built below.
        m_next = 3;
        QJsonArray members;
        for (const auto &[name, text] : sets) {
            const int pairId = m_next++;
            const QJsonObject key = jsonString(name);
            const QJsonObject value = jsonString(text);
            members.append(object(QStringLiteral("System.JSON.TJSONPair"),
                                  QJsonObject{{QStringLiteral("FJsonString"), key},
                                              {QStringLiteral("FJsonValue"), value},
                                              {QStringLiteral("FOwned"), true}},
                                  pairId));
        }
        const QJsonObject inner =
            object(QStringLiteral("System.JSON.TJSONObject"),
                   QJsonObject{{QStringLiteral("FMembers"), members}, {QStringLiteral("FOwned"), true}}, 2);
        return object(QStringLiteral("Data.FireDACJSONReflect.TFDJSONDataSets"),
                      QJsonObject{{QStringLiteral("FDataSets"), inner}}, 1);
    }

private:
    int m_next = 3;
};

// ---- reading (over jsontree: member order kept, strings left as UTF-8)

using jsontree::Node;

class Unmarshaller
{
public:
    // All ids are indexed before any resolve, so a "ref" can point forward or backward in the
    // document.
    explicit Unmarshaller(const Node &root) { collectIds(root, 0); }

    // Follows a {"type":..,"ref":N} to the object it names.
    const Node &resolve(const Node &value) const
    {
        if (!value.isObject())
            malformed(QStringLiteral("objeto esperado"));
        const Node *o = &value;
        // Follows chains of refs until an object has no "ref". A chain of more than nine hops
        // throws, which also ends a cycle of refs.
        for (int hops = 0; const Node *ref = o->member("ref"); ++hops) {
            const auto target = m_ids.constFind(ref->integer(-1));
            if (target == m_ids.constEnd() || hops > 8)
                malformed(QStringLiteral("referência %1 sem objeto").arg(QString::fromUtf8(ref->text)));
            o = *target;
        }
        return *o;
    }

    const Node &fieldsOf(const Node &value) const
    {
        const Node &o = resolve(value);
        const Node *fields = o.member("fields");
        if (!fields || !fields->isObject())
            malformed(QStringLiteral("objeto \"%1\" sem \"fields\"").arg(typeOf(o)));
        return *fields;
    }

    // Empty when "type" is missing or not a string.
    static QString typeOf(const Node &o)
    {
        const Node *type = o.member("type");
        return type && type->isString() ? type->string() : QString();
    }

    // The text of a marshalled TJSONString as UTF-8: FStrBuffer.FData (cut to FLength) or FValue.
    std::optional<QByteArray> text(const Node &value) const
    {
        const Node &o = resolve(value);
        const QString type = typeOf(o);
        // Only the part after the last dot is compared, so any namespace prefix matches. With no
        // dot, lastIndexOf gives -1 and the whole name is used. Returning nullopt rather than
        // throwing lets callers skip values that are not strings.
        if (type.mid(type.lastIndexOf(QLatin1Char('.')) + 1) != QLatin1String("TJSONString"))
            return std::nullopt;
        const Node &fields = fieldsOf(o);
        if (const Node *buffer = fields.member("FStrBuffer")) {
            if (buffer->isNull())
                return QByteArray();
            const Node &b = fieldsOf(*buffer);
            const Node *data = b.member("FData");
            if (!data || !data->isString())
                malformed(QStringLiteral("FData não é texto"));
            // A string builder's buffer may be longer than its content (FLength counts UTF-16 units).
            const Node *lengthNode = b.member("FLength");
            const qint64 length = lengthNode ? lengthNode->integer(-1) : -1;
            // FLength counts UTF-16 units, and a text never has more units than UTF-8 bytes. So a
            // length at or past the byte size cuts nothing, and the raw bytes are returned without
            // decoding. A missing or negative FLength keeps everything. Example: FData "ção" is 3
            // units and 5 bytes; with FLength 4 it is decoded, nothing is cut, and it is
            // re-encoded.
            if (length < 0 || length >= data->text.size())
                return data->text;
            QString s = data->string();
            if (length < s.size())
                s.truncate(qsizetype(length));
            return s.toUtf8();
        }
        // The other shape: text held directly in FValue when there is no FStrBuffer.
        const Node *v = fields.member("FValue");
        if (v && v->isString())
            return v->text;
        if (!v || v->isNull())
            return QByteArray();
        malformed(QStringLiteral("texto sem FStrBuffer nem FValue"));
    }

private:
    // Recursion deeper than 64 levels throws. Only objects with both "id" and "fields" are
    // indexed, and a later duplicate id replaces the earlier one. All members are searched, fields
    // included, so objects defined inside others are found too.
    void collectIds(const Node &v, int depth)
    {
        if (depth > 64)
            malformed(QStringLiteral("aninhamento profundo demais"));
        if (v.kind == Node::Array) {
            for (const Node &item : v.items)
                collectIds(item, depth + 1);
        } else if (v.isObject()) {
            const Node *id = v.member("id");
            if (id && v.member("fields"))
                m_ids.insert(id->integer(-1), &v);
            for (const auto &m : v.members)
                collectIds(m.second, depth + 1);
        }
    }

    QHash<qint64, const Node *> m_ids;
};

// A data set found in the reply, its Base64 text still shared with the JSON tree. Once the tree is let go the
// text is decoded in its own buffer and the stream read, one data set at a time, so the tree, the text and
// the stream are never in memory together.
struct Pending
{
    // Already decoded from UTF-8.
    QString name;
    // The raw UTF-8 bytes of the Base64 text.
    QByteArray text;
};
using PendingList = std::vector<Pending>;

// Declared here because it is used by readTables but defined after base64Lines.
QByteArray decodeBase64LinesInPlace(QByteArray text);

DataSetList readTables(PendingList pending)
{
    DataSetList list;
    list.reserve(qsizetype(pending.size()));
    for (Pending &p : pending) {
        // Moving the text hands its buffer to the decoder, so each pending entry is emptied as it
        // is read. Order is kept and repeated names stay separate entries.
        QByteArray compressed = decodeBase64LinesInPlace(std::move(p.text));
        if (!zlibstream::looksCompressed(compressed))
            malformed(QStringLiteral("data set sem compressão zlib"));
        list.append({p.name, readBinaryStorage(std::move(compressed))});
    }
    return list;
}

PendingList readMarshalledObject(const Unmarshaller &u, const Node &value)
{
    // FMembers must be an array of marshalled pairs. A name that is not text throws, while a value
    // that is missing, not an object or not a TJSONString is skipped.
    const Node *members = u.fieldsOf(value).member("FMembers");
    if (!members || members->kind != Node::Array)
        malformed(QStringLiteral("FMembers ausente"));
    PendingList list;
    for (const Node &member : members->items) {
        const Node &pair = u.fieldsOf(member);
        const Node *key = pair.member("FJsonString");
        const auto name = key ? u.text(*key) : std::nullopt;
        if (!name)
            malformed(QStringLiteral("nome de data set que não é texto"));
        const Node *item = pair.member("FJsonValue");
        if (!item || !item->isObject())
            continue; // not a string: skipped, as the platform's reader does
        const auto text = u.text(*item);
        if (!text)
            continue;
        list.push_back({QString::fromUtf8(*name), *text});
    }
    return list;
}

// Accepts either the result element or its FDataSets value alone. x starts at the value itself,
// which covers the case where the value is already FDataSets.
PendingList readList(const Node &value)
{
    if (value.isNull())
        malformed(QStringLiteral("lista ausente (null)"));
    if (!value.isObject())
        malformed(QStringLiteral("objeto esperado"));
    const Unmarshaller u(value);
    const Node *x = &value;
    const Node &o = u.resolve(value);
    // The result element: take its FDataSets field.
    const Node *fields = o.member("fields");
    if (fields && fields->member("FDataSets"))
        x = fields->member("FDataSets");
    else if (o.member("FDataSets") && !o.member("type"))
        x = o.member("FDataSets");
    if (!x->isObject())
        malformed(QStringLiteral("FDataSets não é um objeto"));
    const Node &list = u.resolve(*x);
    // A resolved object with a type and fields is the marshalled TJSONObject; anything else is
    // read as the plain name -> string object.
    if (list.member("type") && (list.member("fields") || list.member("ref")))
        return readMarshalledObject(u, list);

    // The plain form: name -> string in document order, non-strings skipped.
    PendingList sets;
    // jsontree keeps member order, so sets come back in document order. Member keys are UTF-8.
    for (const auto &m : list.members) {
        if (m.second.isString())
            sets.push_back({QString::fromUtf8(m.first), m.second.text});
    }
    return sets;
}

} // namespace

// Base64 output is ASCII, so converting it as Latin-1 is exact. Example: 100 Base64 characters
// become 76 characters, a CRLF, then 24 characters, with no break at the end. The reserve adds 2
// bytes for each 76 characters.
QString base64Lines(const QByteArray &data)
{
    const QByteArray plain = data.toBase64();
    QByteArray out;
    out.reserve(plain.size() + plain.size() / 76 * 2);
    for (qsizetype i = 0; i < plain.size(); i += 76) {
        if (i)
            out.append("\r\n");
        out.append(plain.mid(i, 76));
    }
    return QString::fromLatin1(out);
}

namespace {

// Set in a placed character's table entry when the character is not in the alphabet.
constexpr quint32 kOutside = 1U << 24;

// Standard alphabet with "=" padding; CR and LF anywhere are skipped, anything else is an error. Writes to o
// and returns the bytes written, at most size / 4 * 3 + 2. o may be in itself: each group of four is read
// before its three bytes are written, and the writing never passes the reading.
template <typename Char> qsizetype decodeBase64Lines(const Char *in, qsizetype size, uchar *o)
{
    uchar *const start = o;
    // Maps an ASCII code to its 6-bit value, or to -1 when the character is outside the alphabet.
    static const auto kTable = [] {
        std::array<qint8, 128> t{};
        t.fill(-1);
        const char *alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 64; ++i)
            t[uchar(alphabet[i])] = qint8(i);
        return t;
    }();
    // For position k in a group, the value is shifted to bits 18-6k, so position 0 fills bits 18
    // to 23 and position 3 fills bits 0 to 5. kOutside sits at bit 24, above all data bits, so
    // OR-ing four entries keeps it whenever any character is bad. Entries 128 to 255 are all
    // kOutside. Example: "AAAB" gives g = 1, which is bytes 0, 0, 1.
    static const auto kPlaced = [] {
        std::array<std::array<quint32, 256>, 4> t{};
        for (int k = 0; k < 4; ++k) {
            t[size_t(k)].fill(kOutside);
            for (int c = 0; c < 128; ++c) {
                if (kTable[size_t(c)] >= 0)
                    t[size_t(k)][size_t(c)] = quint32(kTable[size_t(c)]) << (18 - 6 * k);
            }
        }
        return t;
    }();
    // State for the one-at-a-time path: the bits gathered so far, how many characters of the
    // current group are in, and how many "=" have been seen.
    quint32 group = 0;
    int filled = 0;
    int padding = 0;
    for (qsizetype i = 0; i < size; ++i) {
        // Whole groups of four between line breaks, the bulk of the text, in one step each.
        if (filled == 0 && !padding) {
            while (size - i >= 4) {
                const auto c0 = std::make_unsigned_t<Char>(in[i]);
                const auto c1 = std::make_unsigned_t<Char>(in[i + 1]);
                const auto c2 = std::make_unsigned_t<Char>(in[i + 2]);
                const auto c3 = std::make_unsigned_t<Char>(in[i + 3]);
                // Checked first because a char16_t unit of 256 or more would index past the
                // 256-entry tables. The OR is 256 or more exactly when some unit is.
                if ((c0 | c1 | c2 | c3) >= 256)
                    break;
                // Each character's six bits already in their place; kOutside marks any other character.
                const quint32 g = kPlaced[0][c0] | kPlaced[1][c1] | kPlaced[2][c2] | kPlaced[3][c3];
                if (g & kOutside)
                    break; // a line break, padding or a bad character: one at a time below
                o[0] = uchar(g >> 16);
                o[1] = uchar(g >> 8);
                o[2] = uchar(g);
                o += 3;
                i += 4;
            }
            // When the fast path used up the input, stop here. Otherwise i is the character that
            // stopped it, which is handled below.
            if (i == size)
                break;
        }
        const auto u = std::make_unsigned_t<Char>(in[i]);
        // A line break is skipped even in the middle of a group.
        if (u == '\r' || u == '\n')
            continue;
        if (u == '=') {
            ++padding;
            continue;
        }
        const int v = u < 128 ? kTable[size_t(u)] : -1;
        // Any alphabet character after an "=" is an error.
        if (v < 0 || padding)
            malformed(QStringLiteral("Base64 inválido"));
        group = (group << 6) | quint32(v);
        if (++filled == 4) {
            *o++ = uchar(group >> 16);
            *o++ = uchar(group >> 8);
            *o++ = uchar(group);
            filled = 0;
            group = 0;
        }
    }
    // A single leftover character holds only 6 bits, not a whole byte. With padding, characters
    // plus padding must make a group of four. Example: "AB==" is filled 2, padding 2, and gives
    // one byte; "AB=" throws. Unpadded endings of 2 or 3 characters are accepted.
    if (filled == 1 || padding > 2 || (padding && (filled + padding) != 4))
        malformed(QStringLiteral("Base64 inválido"));
    // Two characters carry 12 bits, and the top 8 are the byte. Three characters carry 18 bits,
    // which give two bytes; the uchar cast keeps the low 8 of each shift.
    if (filled == 2) {
        *o++ = uchar(group >> 4);
    } else if (filled == 3) {
        *o++ = uchar(group >> 10);
        *o++ = uchar(group >> 2);
    }
    return o - start;
}

template <typename Char> QByteArray decodeBase64LinesCopy(const Char *in, qsizetype size)
{
    // size / 4 * 3 + 3 bytes covers the most the decoder can write; the array is then cut to what
    // it actually wrote.
    QByteArray out(size / 4 * 3 + 3, Qt::Uninitialized);
    out.truncate(decodeBase64Lines(in, size, reinterpret_cast<uchar *>(out.data())));
    return out;
}

// The text's buffer takes the bytes (copied first only when something else shares it): no second block, and
// no hole left below the stream inflated next.
QByteArray decodeBase64LinesInPlace(QByteArray text)
{
    char *buffer = text.data();
    // Four characters never give more than three bytes, so the output stays inside the text's own
    // buffer.
    text.truncate(decodeBase64Lines(buffer, text.size(), reinterpret_cast<uchar *>(buffer)));
    return text;
}

} // namespace

QByteArray fromBase64Lines(const QString &text)
{
    // QString holds UTF-16 units, read here as char16_t, so any unit above Latin-1 is rejected by
    // the decoder.
    return decodeBase64LinesCopy(reinterpret_cast<const char16_t *>(text.constData()), text.size());
}

QByteArray fromBase64Lines(QByteArrayView text)
{
    return decodeBase64LinesCopy(text.data(), text.size());
}

QString encodeDataSetString(const MemTable &table, const QString &name)
{
    return base64Lines(zlibstream::compress(writeBinaryStorage(table, name), 6));
}

// name is passed on, so the caller can receive the name stored in the stream.
MemTable decodeDataSetString(const QString &text, QString *name)
{
    QByteArray compressed = fromBase64Lines(text);
    if (!zlibstream::looksCompressed(compressed))
        malformed(QStringLiteral("data set sem compressão zlib"));
    return readBinaryStorage(std::move(compressed), name);
}

QJsonValue writeDataSetList(const DataSetList &list)
{
    QList<QPair<QString, QString>> sets;
    sets.reserve(list.size());
    for (const NamedTable &set : list)
        sets.append({set.name, encodeDataSetString(set.table, set.name)});
    // A fresh Marshaller per call, so ids always start from 1.
    return Marshaller().list(sets);
}

// The streams are already binary storage; only compression and Base64 are done here.
QJsonValue writeDataSetList(const QList<NamedStream> &list, int compressionLevel)
{
    QList<QPair<QString, QString>> sets;
    sets.reserve(list.size());
    for (const NamedStream &set : list)
        sets.append({set.name, base64Lines(zlibstream::compress(set.binaryStorage, compressionLevel))});
    return Marshaller().list(sets);
}

DataSetList readDataSetList(jsontree::Node value)
{
    PendingList pending = readList(value);
    // Dropping the tree releases its share of each pending text, so the in-place decode does not
    // have to copy first.
    value = Node();
    return readTables(std::move(pending));
}

std::optional<DataSetList> readDataSetListReply(HttpResponse response)
{
    // response is taken by value so its body can be released once parsed; result is likewise
    // dropped after its first element is moved out.
    Node result = restResultTree(response);
    response.body = QByteArray();
    if (result.items.empty())
        throw ServerError(QStringLiteral("Resposta do servidor sem o resultado esperado."));
    Node list = std::move(result.items.front());
    result = Node();
    if (list.isNull())
        return std::nullopt;
    return readDataSetList(std::move(list));
}

namespace {

// An "error" member throws with its text, or with its raw JSON when it is not a string. With
// "result", the last element is read (readDataSetListReply reads the first). Without it, the whole
// document is treated as the list. A null list throws in readList.
PendingList readListDocument(const QByteArray &json)
{
    const Node root = jsontree::parse(json);
    if (!root.isObject())
        malformed(QStringLiteral("objeto JSON esperado"));
    if (const Node *error = root.member("error"))
        throw ServerError(error->isString() ? error->string() : QString::fromUtf8(error->text));
    if (const Node *result = root.member("result")) {
        if (result->kind != Node::Array || result->items.empty())
            malformed(QStringLiteral("\"result\" vazio"));
        return readList(result->items.back());
    }
    return readList(root);
}

} // namespace

DataSetList readDataSetListDocument(const QByteArray &json)
{
    // The parsed tree is local to readListDocument, so it is already gone when the tables are
    // read.
    return readTables(readListDocument(json));
}
