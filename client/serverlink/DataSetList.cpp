/*
 * Converts a list of named in-memory tables to and from the JSON the server exchanges. Each table
 * is written as binary storage, compressed with zlib at level 6 and turned into Base64 text in
 * 76-character lines joined by CRLF. The list itself is written as a marshalled object graph of
 * typed objects with numeric ids. Marshaller gives ids 1 and 2 to the two outer objects and counts
 * up from 3 for pairs and strings. On reading, Unmarshaller first indexes every object that has
 * both an id and fields, so "ref" entries anywhere can be followed. readDataSetList then accepts
 * either that graph or a plain object that maps names to strings, and any format problem ends in a
 * ServerError.
 */
#include "DataSetList.h"

#include "BinaryStorage.h"
#include "ServerError.h"
#include "Zlib.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>

namespace {

// Format errors throw a ServerError whose message puts the reason after a fixed prefix; this never
// returns.
[[noreturn]] void malformed(const QString &why)
{
    throw ServerError(QStringLiteral("Lista de data sets inválida: %1").arg(why));
}

const QString kType = QStringLiteral("type");
const QString kId = QStringLiteral("id");
const QString kRef = QStringLiteral("ref");
const QString kFields = QStringLiteral("fields");

// ---- writing the marshalled form

class Marshaller
{
public:
    // The {type, id, fields} shape built here is the one Unmarshaller indexes by id.
    QJsonObject object(const QString &type, const QJsonObject &fields, int id)
    {
        return QJsonObject{{kType, type}, {kId, id}, {kFields, fields}};
    }

    // Takes two ids in order, the string's and then its builder's. The text is stored whole as
    // FData with FLength set to its UTF-16 length, so a reader that cuts FData to FLength gets it
    // back unchanged.
    QJsonObject jsonString(const QString &text)
    {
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

    QJsonValue list(const DataSetList &sets)
    {
        // Ids restart at 3 on every call because 1 and 2 go to the two outer objects below. With
        // two tables, the first pair takes 3, its name string 4 and that builder 5, its value
        // string 6 and that builder 7; the second pair starts at 8.
        m_next = 3;
        QJsonArray members;
        for (const NamedTable &set : sets) {
            const int pairId = m_next++;
            const QJsonObject key = jsonString(set.name);
            // The value is the table itself, encoded together with its name into compressed Base64
            // text.
            const QJsonObject value = jsonString(encodeDataSetString(set.table, set.name));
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

// ---- reading

class Unmarshaller
{
public:
    // The whole tree is indexed once up front, so resolve can find an id wherever it appears.
    explicit Unmarshaller(const QJsonValue &root) { collectIds(root, 0); }

    // Follows a {"type":..,"ref":N} to the object it names.
    QJsonObject resolve(const QJsonValue &value) const
    {
        if (!value.isObject())
            malformed(QStringLiteral("objeto esperado"));
        QJsonObject o = value.toObject();
        // Chains of refs are followed. A ref with no indexed object is an error, and so is a chain
        // that still points on after nine steps, so a cycle ends in an exception instead of a
        // loop. A ref that is not an integer looks up -1.
        for (int hops = 0; o.contains(kRef); ++hops) {
            const auto target = m_ids.constFind(o.value(kRef).toInteger(-1));
            if (target == m_ids.constEnd() || hops > 8)
                malformed(
                    QStringLiteral("referência %1 sem objeto").arg(o.value(kRef).toVariant().toString()));
            o = *target;
        }
        return o;
    }

    QJsonObject fieldsOf(const QJsonValue &value) const
    {
        const QJsonObject o = resolve(value);
        const QJsonValue fields = o.value(kFields);
        if (!fields.isObject())
            malformed(QStringLiteral("objeto \"%1\" sem \"fields\"").arg(o.value(kType).toString()));
        return fields.toObject();
    }

    // Keeps the part after the last dot, so "System.JSON.TJSONString" gives "TJSONString"; a type
    // without dots is kept whole.
    static QString shortType(const QJsonObject &o)
    {
        const QString type = o.value(kType).toString();
        return type.mid(type.lastIndexOf(QLatin1Char('.')) + 1);
    }

    // The text of a marshalled TJSONString: FStrBuffer.FData (cut to FLength) or FValue.
    std::optional<QString> text(const QJsonValue &value) const
    {
        const QJsonObject o = resolve(value);
        const QString type = shortType(o);
        // Any other type gives nullopt, which leaves the caller to decide between an error and a
        // skip.
        if (type != QLatin1String("TJSONString"))
            return std::nullopt;
        const QJsonObject fields = fieldsOf(o);
        if (fields.contains(QStringLiteral("FStrBuffer"))) {
            const QJsonValue buffer = fields.value(QStringLiteral("FStrBuffer"));
            // A null buffer counts as empty text.
            if (buffer.isNull())
                return QString();
            const QJsonObject b = fieldsOf(buffer);
            const QJsonValue data = b.value(QStringLiteral("FData"));
            if (!data.isString())
                malformed(QStringLiteral("FData não é texto"));
            QString s = data.toString();
            // A string builder's buffer may be longer than its content.
            const qint64 length = b.value(QStringLiteral("FLength")).toInteger(-1);
            // FData "abcdef" with FLength 3 gives "abc". A missing or negative FLength, or one not
            // shorter than the data, keeps the text whole.
            if (length >= 0 && length < s.size())
                s.truncate(qsizetype(length));
            return s;
        }
        // Without FStrBuffer the text comes from FValue. A missing or null FValue gives empty
        // text; any other type is an error.
        const QJsonValue v = fields.value(QStringLiteral("FValue"));
        if (v.isString())
            return v.toString();
        if (v.isNull() || v.isUndefined())
            return QString();
        malformed(QStringLiteral("texto sem FStrBuffer nem FValue"));
    }

private:
    // Nesting deeper than 64 levels is rejected, which bounds the recursion. Only objects with
    // both id and fields are registered, and a later object with the same id replaces an earlier
    // one. The walk also goes into registered objects, so nested definitions are found too.
    void collectIds(const QJsonValue &v, int depth)
    {
        if (depth > 64)
            malformed(QStringLiteral("aninhamento profundo demais"));
        if (v.isArray()) {
            for (const QJsonValue &item : v.toArray())
                collectIds(item, depth + 1);
        } else if (v.isObject()) {
            const QJsonObject o = v.toObject();
            if (o.contains(kId) && o.contains(kFields))
                m_ids.insert(o.value(kId).toInteger(-1), o);
            for (auto it = o.begin(); it != o.end(); ++it)
                collectIds(it.value(), depth + 1);
        }
    }

    QHash<qint64, QJsonObject> m_ids;
};

// Decodes one table's text and appends it under the given name; decoding errors propagate to the
// caller.
void appendDecoded(DataSetList &list, const QString &name, const QString &text)
{
    NamedTable set;
    set.name = name;
    set.table = decodeDataSetString(text);
    list.append(std::move(set));
}

// Reads the marshalled TJSONObject in FMembers order. Each member is a pair whose FJsonString must
// be text and gives the name. Its FJsonValue is decoded only when it is a string object.
DataSetList readMarshalledObject(const Unmarshaller &u, const QJsonValue &value)
{
    const QJsonObject fields = u.fieldsOf(value);
    const QJsonValue members = fields.value(QStringLiteral("FMembers"));
    if (!members.isArray())
        malformed(QStringLiteral("FMembers ausente"));
    DataSetList list;
    for (const QJsonValue &member : members.toArray()) {
        const QJsonObject pair = u.fieldsOf(member);
        const auto name = u.text(pair.value(QStringLiteral("FJsonString")));
        if (!name)
            malformed(QStringLiteral("nome de data set que não é texto"));
        const QJsonValue item = pair.value(QStringLiteral("FJsonValue"));
        if (!item.isObject())
            continue; // not a string: skipped, as the platform's reader does
        const auto text = u.text(item);
        if (!text)
            continue;
        appendDecoded(list, *name, *text);
    }
    return list;
}

} // namespace

// Lines hold 76 Base64 characters each, joined by CRLF with none after the last. The reserve adds
// two bytes per full line: 200 characters start lines at 0, 76 and 152 and reserve room for 2
// separators.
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

// Standard alphabet with "=" padding; CR and LF anywhere are skipped, anything else is an error.
QByteArray fromBase64Lines(const QString &text)
{
    // Maps each ASCII code to its 6-bit value, or to -1 for characters outside the alphabet.
    static const auto table = [] {
        std::array<qint8, 128> t{};
        t.fill(-1);
        const char *alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 64; ++i)
            t[size_t(alphabet[i])] = qint8(i);
        return t;
    }();
    // Every four significant characters make at most three bytes, and CR or LF only lengthen the
    // text, so this bound is never too small; the unused tail is cut off at the end.
    QByteArray out(text.size() / 4 * 3 + 3, Qt::Uninitialized);
    uchar *o = reinterpret_cast<uchar *>(out.data());
    const char16_t *in = reinterpret_cast<const char16_t *>(text.constData());
    quint32 group = 0;
    int filled = 0;
    int padding = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = in[i];
        if (u == '\r' || u == '\n')
            continue;
        // Padding is only counted here; any alphabet character that comes after it is rejected
        // below.
        if (u == '=') {
            ++padding;
            continue;
        }
        const int v = u < 128 ? table[u] : -1;
        if (v < 0 || padding)
            malformed(QStringLiteral("Base64 inválido"));
        // Each character adds 6 bits. Four characters make 24 bits, written as three bytes with
        // the high byte first.
        group = (group << 6) | quint32(v);
        if (++filled == 4) {
            *o++ = uchar(group >> 16);
            *o++ = uchar(group >> 8);
            *o++ = uchar(group);
            filled = 0;
            group = 0;
        }
    }
    // A single leftover character holds only 6 bits, which is not a whole byte. When padding is
    // present, the leftover characters and the '=' signs must make a group of four. Input without
    // any padding is accepted.
    if (filled == 1 || padding > 2 || (padding && (filled + padding) != 4))
        malformed(QStringLiteral("Base64 inválido"));
    // Two leftover characters carry 12 bits, of which the high 8 form a byte: "QQ==" gives group
    // 1040 and byte 65. Three leftover characters carry 18 bits and give two bytes.
    if (filled == 2) {
        *o++ = uchar(group >> 4);
    } else if (filled == 3) {
        *o++ = uchar(group >> 10);
        *o++ = uchar(group >> 2);
    }
    out.truncate(reinterpret_cast<char *>(o) - out.constData());
    return out;
}

QString encodeDataSetString(const MemTable &table, const QString &name)
{
    return base64Lines(zlibstream::compress(writeBinaryStorage(table, name), 6));
}

MemTable decodeDataSetString(const QString &text, QString *name)
{
    const QByteArray compressed = fromBase64Lines(text);
    // Rejects data that does not look like zlib output. The bytes, still compressed, then go to
    // readBinaryStorage, with name passed along.
    if (!zlibstream::looksCompressed(compressed))
        malformed(QStringLiteral("data set sem compressão zlib"));
    return readBinaryStorage(compressed, name);
}

QJsonValue writeDataSetList(const DataSetList &list)
{
    return Marshaller().list(list);
}

DataSetList readDataSetList(const QJsonValue &value)
{
    // A missing list is an error, not an empty result.
    if (value.isNull() || value.isUndefined())
        malformed(QStringLiteral("lista ausente (null)"));
    if (!value.isObject())
        malformed(QStringLiteral("objeto esperado"));
    // The whole value is indexed once, so refs inside the list may point to objects anywhere in
    // it.
    const Unmarshaller u(value);
    QJsonValue x = value;
    QJsonObject o = u.resolve(value);
    // The result element: take its FDataSets field.
    if (o.contains(kFields) && o.value(kFields).toObject().contains(QStringLiteral("FDataSets"))) {
        x = o.value(kFields).toObject().value(QStringLiteral("FDataSets"));
    } else if (o.contains(QStringLiteral("FDataSets")) && !o.contains(kType)) {
        x = o.value(QStringLiteral("FDataSets"));
    }
    if (!x.isObject())
        malformed(QStringLiteral("FDataSets não é um objeto"));
    o = u.resolve(x);
    // A typed object with fields or a ref is read as the marshalled TJSONObject. Anything else is
    // read as plain name-to-string pairs, where non-string members are skipped.
    if (o.contains(kType) && (o.contains(kFields) || o.contains(kRef)))
        return readMarshalledObject(u, o);

    // The plain form: name -> string, non-strings skipped.
    DataSetList list;
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (it.value().isString())
            appendDecoded(list, it.key(), it.value().toString());
    }
    return list;
}

DataSetList readDataSetListDocument(const QByteArray &json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        malformed(
            QStringLiteral("JSON inválido (%1, posição %2)").arg(error.errorString()).arg(error.offset));
    if (!doc.isObject())
        malformed(QStringLiteral("objeto JSON esperado"));
    const QJsonObject root = doc.object();
    // A top-level "error" member becomes a ServerError carrying its text, before any result is
    // read.
    if (root.contains(QStringLiteral("error")))
        throw ServerError(root.value(QStringLiteral("error")).toVariant().toString());
    // With "result", only the last array element is read. A "result" that is not an array reads as
    // empty and is rejected.
    if (root.contains(QStringLiteral("result"))) {
        const QJsonArray result = root.value(QStringLiteral("result")).toArray();
        if (result.isEmpty())
            malformed(QStringLiteral("\"result\" vazio"));
        return readDataSetList(result.at(result.size() - 1));
    }
    return readDataSetList(root);
}
