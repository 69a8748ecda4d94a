/*
 * Builds query replies for the decode benchmarks in three shapes, each a JSON body carrying one
 * data set's binary storage stream. The clinics shape goes through the client's own MemTable
 * writer; the other two are written byte by byte by Stream from a list of Column descriptions,
 * each holding a value generator fed by its own Random. For the same arguments the bytes come out
 * the same. make() picks the shape, compresses the stream at zlib level 6, and wraps it either
 * through writeDataSetList or as a reflected data-set object holding Base64 lines of the
 * compressed stream.
 */
#include "bench/ReplyGenerator.h"

#include "wireformat/BinaryStorage.h"
#include "wireformat/DataSetList.h"
#include "wireformat/Zlib.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

namespace replygen {

namespace {

// splitmix64: the same numbers on every platform and library, unlike the standard distributions.
class Random
{
public:
    explicit Random(quint64 seed) : m_state(seed) {}
    quint64 next()
    {
        // Each call advances the state by a fixed step and mixes it, so the sequence depends only
        // on the seed and the number of calls made.
        quint64 z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // In [0, n).
    quint64 below(quint64 n) { return next() % n; }
    // Inclusive at both ends: between(1, 3) draws below(3) and yields 1, 2 or 3.
    qint64 between(qint64 low, qint64 high) { return low + qint64(below(quint64(high - low + 1))); }
    // per1000(300) is true for draws 0 to 299, about three calls in ten.
    bool per1000(int share) { return int(below(1000)) < share; }
    // N is deduced from the array, so a braced list such as pick({1, 10, 100, 1000}) works as
    // well.
    template <typename T, size_t N> const T &pick(const T (&items)[N]) { return items[below(N)]; }

private:
    quint64 m_state;
};

// The binary storage stream, written from the layout: header, objects, name dictionary.
class Stream
{
public:
    // The first 12 bytes are held for the header, which finish() fills once the dictionary's
    // offset is known; bytes 6 and 7 stay zero.
    Stream() { m_out.fill('\0', 12); }

    // An object opens with 0xFF and its class name as a one-byte dictionary index, and end()
    // closes it with 0xFE, so begin and end calls must balance.
    void begin(std::string_view name)
    {
        u8(0xFF);
        u8(quint8(index(name)));
    }
    void end() { u8(0xFE); }
    void name(std::string_view property) { le<quint16>(index(property)); }
    // Only a true flag is written; a false one is expressed by leaving the property out, as
    // writeStream does.
    void propBool(std::string_view property)
    {
        name(property);
        u8(1);
    }
    void propInt(std::string_view property, qint32 v)
    {
        name(property);
        le<qint32>(v);
    }
    void propUInt(std::string_view property, quint32 v)
    {
        name(property);
        le<quint32>(v);
    }
    void propString(std::string_view property, const QString &v)
    {
        name(property);
        wide(v);
    }
    void propEnum(std::string_view property, std::string_view identifier)
    {
        name(property);
        le<quint16>(index(identifier));
    }

    void u8(quint8 v) { m_out.append(char(v)); }
    template <typename T> void le(T v)
    {
        char b[sizeof(T)];
        qToLittleEndian<T>(v, b);
        m_out.append(b, sizeof b);
    }
    void f64(double d)
    {
        quint64 bits;
        std::memcpy(&bits, &d, sizeof d);
        le<quint64>(bits);
    }
    // The byte count comes first, then one 16-bit unit per QChar: "AB" writes 4, 0x0041, 0x0042,
    // and a character beyond the BMP takes two units.
    void wide(const QString &s)
    {
        le<quint32>(quint32(s.size() * 2));
        for (const QChar c : s)
            le<quint16>(c.unicode());
    }
    void bytes(QByteArrayView b)
    {
        le<quint32>(quint32(b.size()));
        m_out.append(b.data(), b.size());
    }

    // The dictionary follows every object: each name as its byte length and then one 16-bit unit
    // per byte. The header then gets its four signature bytes, the value 15 at offset 4 and the
    // dictionary offset at 8. m_out is moved out, so the Stream is spent afterwards.
    QByteArray finish()
    {
        const auto dictOffset = quint32(m_out.size());
        for (const std::string_view n : m_names) {
            le<quint16>(quint16(n.size() * 2));
            for (const char c : n)
                le<quint16>(quint8(c));
        }
        std::memcpy(m_out.data(), "ADBS", 4);
        qToLittleEndian<quint16>(15, m_out.data() + 4);
        qToLittleEndian<quint32>(dictOffset, m_out.data() + 8);
        return std::move(m_out);
    }

private:
    // A few dozen names, all below 254 (which would read as an object's end or begin).
    quint16 index(std::string_view n)
    {
        // Linear search; a name's index is fixed by its first use. The stored views point into the
        // caller's text, and every caller passes string literals.
        for (size_t i = 0; i < m_names.size(); ++i) {
            if (m_names[i] == n)
                return quint16(i);
        }
        m_names.push_back(n);
        // The index must fit the single byte begin() writes for a class name.
        Q_ASSERT(m_names.size() < 254);
        return quint16(m_names.size() - 1);
    }

    QByteArray m_out;
    std::vector<std::string_view> m_names;
};

// Windows-1252 of text whose characters are Latin-1 or the two the tables use from 0x80 to 0x9F.
QByteArray ansi(const QString &s)
{
    QByteArray out;
    out.reserve(s.size());
    // The euro sign and en dash map to their Windows-1252 bytes; any other character above 0xFF
    // becomes '?', while Latin-1 ones such as "ção" keep their own byte.
    for (const QChar c : s) {
        if (c.unicode() == 0x20AC)
            out.append(char(0x80));
        else if (c.unicode() == 0x2013)
            out.append(char(0x96));
        else
            out.append(char(c.unicode() < 0x100 ? c.unicode() : '?'));
    }
    return out;
}

constexpr qint64 kDayOf1970 = 719163; // 0001-01-01 is day 1
qint32 dayNumber(QDate d)
{
    // Day numbers count from 0001-01-01 as 1: 1970-01-01 gives 0 + 719163, and 1970-01-02 gives
    // 719164.
    return qint32(QDate(1970, 1, 1).daysTo(d) + kDayOf1970);
}

// ---- values

const char16_t *const kFirstNames[] = {u"MARIA",   u"JOSÉ",     u"JOÃO",      u"ANTÔNIO", u"FRANCISCA",
                                       u"ANA",     u"LUÍS",     u"CONCEIÇÃO", u"MÁRCIA",  u"SEBASTIÃO",
                                       u"INÊS",    u"CECÍLIA",  u"GONÇALO",   u"ÂNGELA",  u"LÚCIA",
                                       u"VALÉRIA", u"BENEDITO", u"RAIMUNDA",  u"JÚLIO",   u"ASSUNÇÃO"};
const char16_t *const kSurnames[] = {u"DA SILVA",  u"DOS SANTOS", u"DE OLIVEIRA", u"PEREIRA",   u"LIMA",
                                     u"CONCEIÇÃO", u"GONÇALVES",  u"ARAÚJO",      u"FALCÃO",    u"MAGALHÃES",
                                     u"BRANDÃO",   u"DAMIÃO",     u"ESTÊVÃO",     u"GUIMARÃES", u"SIMÕES"};
const char16_t *const kCities[] = {
    u"São Paulo",     u"Belo Horizonte", u"Curitiba", u"Porto Alegre",         u"Salvador",
    u"Florianópolis", u"Maringá",        u"Goiânia",  u"São José dos Pinhais", u"Cascavel"};
const char *const kWords[] = {"paciente", "encaminhado", "para",    "avaliacao", "retorno",
                              "em",       "trinta",      "dias",    "exame",     "de",
                              "sangue",   "consulta",    "eletiva", "sem",       "urgencia",
                              "conforme", "protocolo",   "da",      "clinica"};

// A person's name of exactly `length` characters: first names and surnames, cut at the length.
QString personName(Random &r, int length)
{
    QString s = QString::fromUtf16(r.pick(kFirstNames));
    // Appends a space and then a surname two times in three, else a first name, until the length
    // is reached. When the cut lands right after a space, the blank becomes 'A': "JOSÉ DA SILVA"
    // cut to 5 gives "JOSÉ " and then "JOSÉA".
    while (s.size() < length) {
        s += QLatin1Char(' ');
        s += QString::fromUtf16(r.below(3) ? r.pick(kSurnames) : r.pick(kFirstNames));
    }
    s.truncate(length);
    if (s.endsWith(QLatin1Char(' ')))
        s.back() = QLatin1Char('A');
    return s;
}

QString words(Random &r, int length)
{
    QString s;
    // Words joined by single spaces until the text reaches at least the length; the cut may split
    // the last word.
    while (s.size() < length) {
        if (!s.isEmpty())
            s += QLatin1Char(' ');
        s += QLatin1String(r.pick(kWords));
    }
    s.truncate(length);
    return s;
}

QString digitsText(Random &r, int count)
{
    QString s(count, Qt::Uninitialized);
    for (QChar &c : s)
        c = QLatin1Char(char('0' + r.below(10)));
    return s;
}

// A packed decimal of `precision` digits and `scale` decimals from its digits as text (at most precision),
// right-aligned.
void bcd(Stream &s, int precision, int scale, bool negative, const QString &digits)
{
    // Two header bytes plus the digits packed two per byte, rounded up: precision 18 gives 11
    // bytes, and precision 9 gives 7, whose ten nibbles leave one spare.
    const int n = 2 + (precision + 1) / 2;
    s.u8(quint8(n));
    s.u8(quint8(precision));
    s.u8(quint8((negative ? 0x80 : 0) | scale));
    std::vector<quint8> nibbles(size_t(n - 2) * 2, 0);
    // Digits are right-aligned in the first precision nibbles, and digits may not outnumber
    // precision. With precision 9 and "1", pad is 8, so nibble 8 is 1 and the spare nibble 9 stays
    // 0.
    const auto pad = size_t(precision - digits.size());
    for (qsizetype i = 0; i < digits.size(); ++i)
        nibbles[pad + size_t(i)] = quint8(digits.at(i).unicode() - '0');
    for (size_t i = 0; i < nibbles.size(); i += 2)
        s.u8(quint8(nibbles[i] << 4 | nibbles[i + 1]));
}

// x87 80-bit extended from a double, with `extra` random low bits below the double's 53.
void extended(Stream &s, double d, quint64 extra)
{
    // Zero writes an all-zero mantissa, and the exponent word keeps only the sign, so -0.0 stays
    // negative.
    if (d == 0) {
        s.le<quint64>(0);
        s.le<quint16>(std::signbit(d) ? 0x8000 : 0);
        return;
    }
    int e = 0;
    const double m = std::frexp(std::fabs(d), &e); // [0.5, 1)
    // frexp gives m in [0.5, 1); scaling by 2^64 puts its leading bit at bit 63, where x87 keeps
    // an explicit integer bit. The double's 53 bits then fill bits 63 to 11, which leaves the low
    // 11 bits free for extra.
    const auto mantissa = quint64(std::ldexp(m, 64)) | (extra & 0x7FF);
    s.le<quint64>(mantissa);
    // The exponent is biased by 16383, less one because frexp's m is half of the 1.x form. For
    // 1.0: m 0.5, e 1, mantissa 0x8000000000000000, word 16383. For -2.5: e 2, word 0x8000 |
    // 16384.
    s.le<quint16>(quint16((d < 0 ? 0x8000 : 0) | (e - 1 + 16383)));
}

// ---- columns

// The first rows carry edge values (extremes, zeros, and in the last of them a null wherever one is allowed);
// the rest are random.
constexpr int kEdgeRows = 4;

// size, precision and scale are written as properties only when nonzero, and a nonzero nullPer1000
// also marks the column AllowNull. value writes one non-null value, given the row so that rows
// below kEdgeRows can pick from the column's edge list.
struct Column
{
    const char *name;
    const char *dataType;
    int size = 0;
    int precision = 0;
    int scale = 0;
    int nullPer1000 = 0;
    bool large = false; // memos and blobs: written after every other value of the row
    std::function<void(Stream &, Random &, int row)> value;
};

// From one to `maxDigits` random digits: a decimal's value, of every magnitude its column holds.
QString moneyDigits(Random &r, int maxDigits)
{
    // The digit count is drawn first, so a short value is as likely as a long one, and leading
    // zeros can occur.
    return digitsText(r, int(r.between(1, maxDigits)));
}

// One column per data type of the stream; each edge list is indexed by row and read only for the
// first kEdgeRows rows.
std::vector<Column> everyKindColumns()
{
    std::vector<Column> c;
    c.push_back({"CODIGO", "dtInt32", 0, 0, 0, 0, false,
                 [](Stream &s, Random &, int row) { s.le<qint32>(row + 1); }});
    c.push_back({"QTDE", "dtInt16", 0, 0, 0, 50, false, [](Stream &s, Random &r, int row) {
                     static const qint16 edge[] = {32767, -32768, 0, 1};
                     s.le<qint16>(row < kEdgeRows ? edge[row] : qint16(r.between(-500, 500)));
                 }});
    c.push_back({"LOJA", "dtInt32", 0, 0, 0, 0, false, [](Stream &s, Random &r, int row) {
                     static const qint32 edge[] = {2147483647, -2147483647 - 1, 0, -1};
                     s.le<qint32>(row < kEdgeRows ? edge[row] : qint32(1000 + r.below(37)));
                 }});
    c.push_back({"TOTAL", "dtInt64", 0, 0, 0, 300, false, [](Stream &s, Random &r, int row) {
                     static const qint64 edge[] = {Q_INT64_C(9223372036854775807),
                                                   Q_INT64_C(-9223372036854775807) - 1, 0,
                                                   Q_INT64_C(9007199254740993)};
                     // Shifting right by 0 to 63 bits spreads magnitudes from full 64-bit down to
                     // one bit, and an unshifted draw with its top bit set turns negative in the
                     // cast.
                     s.le<qint64>(row < kEdgeRows ? edge[row] : qint64(r.next() >> r.below(64)));
                 }});
    c.push_back({"ATIVO", "dtBoolean", 0, 0, 0, 100, false,
                 [](Stream &s, Random &r, int) { s.le<quint16>(r.below(2) ? 0xFFFF : 0); }});
    c.push_back({"PESO", "dtSingle", 0, 0, 0, 200, false, [](Stream &s, Random &r, int row) {
                     static const float edge[] = {3.4028235e38F, -1.17549435e-38F, 0.0F, 0.1F};
                     const float f = row < kEdgeRows ? edge[row]
                                                     : float(r.between(-99999, 999999)) /
                                                           float(r.pick({1, 10, 100, 1000}));
                     quint32 bits;
                     std::memcpy(&bits, &f, sizeof f);
                     s.le<quint32>(bits);
                 }});
    c.push_back({"INDICE", "dtDouble", 0, 0, 0, 50, false, [](Stream &s, Random &r, int row) {
                     static const double edge[] = {1.7976931348623157e308, -4.9e-324, -0.0, 1e15};
                     double d = 0;
                     if (row < kEdgeRows)
                         d = edge[row];
                     else if (r.below(2))
                         d = double(r.between(-10000000, 10000000)) / 100.0;
                     else
                         d = double(r.next() >> 11) / double(1ULL << 53) *
                             std::pow(10.0, double(r.between(-8, 12)));
                     s.f64(d);
                 }});
    c.push_back({"FATOR", "dtExtended", 0, 0, 0, 300, false, [](Stream &s, Random &r, int row) {
                     static const double edge[] = {1e300, -2.5, 0.0, 1.0 / 3.0};
                     const double d = row < kEdgeRows ? edge[row]
                                                      : double(r.between(-1000000, 1000000)) /
                                                            double(r.pick({1, 100, 10000, 3}));
                     extended(s, d, row < kEdgeRows ? 0 : r.next());
                 }});
    c.push_back({"LIMITE", "dtCurrency", 0, 0, 0, 100, false, [](Stream &s, Random &r, int row) {
                     // These are the qint64 limits, each split as a whole part times 10000 plus a
                     // remainder.
                     static const qint64 edge[] = {Q_INT64_C(922337203685477) * 10000 + 5807,
                                                   -Q_INT64_C(922337203685477) * 10000 - 5808, 0, 1};
                     s.le<qint64>(row < kEdgeRows
                                      ? edge[row]
                                      : r.between(-100000000, 5000000000) * (r.below(4) ? 100 : 1));
                 }});
    // Money as the server's NUMERIC(18,2), an odd precision, and a precision beyond a double's digits.
    c.push_back({"VALOR", "dtFmtBCD", 0, 18, 2, 50, false, [](Stream &s, Random &r, int row) {
                     static const char *const edge[] = {"999999999999999999", "1", "0", "10"};
                     // The || short-circuits, so row 1 draws no sign; every other row, edge rows
                     // included, draws one.
                     bcd(s, 18, 2, row == 1 || r.below(5) == 0,
                         row < kEdgeRows ? QString::fromLatin1(edge[row]) : moneyDigits(r, 12));
                 }});
    c.push_back({"TAXA", "dtBCD", 0, 9, 3, 300, false, [](Stream &s, Random &r, int row) {
                     // "000000001" keeps its leading zeros as digits, filling all nine nibbles.
                     static const char *const edge[] = {"999999999", "1", "0", "000000001"};
                     bcd(s, 9, 3, row == 2 || r.below(3) == 0,
                         row < kEdgeRows ? QString::fromLatin1(edge[row]) : moneyDigits(r, 9));
                 }});
    // Precision 32 gives 2 + 16 = 18 bytes, and random values reach the full 32 digits.
    c.push_back({"SALDO", "dtFmtBCD", 0, 32, 8, 600, false, [](Stream &s, Random &r, int row) {
                     static const char *const edge[] = {"99999999999999999999999999999999",
                                                        "12345678901234567890123456789012", "0",
                                                        "9007199254740993"};
                     bcd(s, 32, 8, row == 1 || r.below(4) == 0,
                         row < kEdgeRows ? QString::fromLatin1(edge[row]) : moneyDigits(r, 32));
                 }});
    c.push_back({"DATA", "dtDate", 0, 0, 0, 50, false, [](Stream &s, Random &r, int row) {
                     static const QDate edge[] = {QDate(9999, 12, 31), QDate(1, 1, 1), QDate(1899, 12, 30),
                                                  QDate(1970, 1, 1)};
                     s.le<qint32>(row < kEdgeRows ? dayNumber(edge[row])
                                                  : dayNumber(QDate(1930, 1, 1).addDays(r.below(36500))));
                 }});
    c.push_back({"HORA", "dtTime", 0, 0, 0, 300, false, [](Stream &s, Random &r, int row) {
                     static const qint32 edge[] = {86399999, 0, 43200000, 1};
                     // Milliseconds since midnight; the first edge is the last millisecond of the
                     // day, and random rows hold whole seconds.
                     s.le<qint32>(row < kEdgeRows ? edge[row] : qint32(r.below(86400) * 1000));
                 }});
    c.push_back({"ALTERADO", "dtDateTime", 0, 0, 0, 100, false, [](Stream &s, Random &r, int row) {
                     const qint64 day = row < kEdgeRows
                                            ? std::array<qint64, 4>{3652059, 1, 693594, 719163}[size_t(row)]
                                            : dayNumber(QDate(2020, 1, 1)) + qint64(r.below(2500));
                     const qint64 ms = row < kEdgeRows ? std::array<qint64, 4>{86399999, 0, 0, 1}[size_t(row)]
                                                       : qint64(r.below(86400000));
                     // Stored as a double count of milliseconds, day * 86400000 + ms; the last
                     // edge row is day 719163 (1970-01-01) plus 1 ms.
                     s.f64(double(day * 86400000 + ms));
                 }});
    c.push_back({"CARIMBO", "dtDateTimeStamp", 0, 0, 0, 600, false, [](Stream &s, Random &r, int row) {
                     const QDate d =
                         row == 0 ? QDate(9999, 12, 31) : QDate(2000, 1, 1).addDays(r.below(11000));
                     // Six 16-bit fields, year through second, then a 32-bit fraction below 1000;
                     // only row 0 takes an edge date.
                     s.le<quint16>(quint16(d.year()));
                     s.le<quint16>(quint16(d.month()));
                     s.le<quint16>(quint16(d.day()));
                     s.le<quint16>(quint16(r.below(24)));
                     s.le<quint16>(quint16(r.below(60)));
                     s.le<quint16>(quint16(r.below(60)));
                     s.le<quint32>(quint32(r.below(1000)));
                 }});
    c.push_back({"UF", "dtAnsiString", 2, 0, 0, 0, false, [](Stream &s, Random &r, int) {
                     static const char *const uf[] = {"PR", "SP", "SC", "RS", "MG", "BA"};
                     s.bytes(QByteArray(r.pick(uf)));
                 }});
    c.push_back({"CIDADE", "dtAnsiString", 30, 0, 0, 50, false,
                 [](Stream &s, Random &r, int) { s.bytes(ansi(QString::fromUtf16(r.pick(kCities)))); }});
    c.push_back({"NOME", "dtWideString", 80, 0, 0, 0, false, [](Stream &s, Random &r, int row) {
                     // Row 3 writes an empty string rather than a null, since this column allows
                     // none.
                     s.wide(row == 3 ? QString() : personName(r, int(r.between(60, 80))));
                 }});
    c.push_back({"CARTAO", "dtWideString", 16, 0, 0, 50, false,
                 [](Stream &s, Random &r, int) { s.wide(QStringLiteral("636019") + digitsText(r, 10)); }});
    c.push_back({"HISTORICO", "dtWideString", 500, 0, 0, 600, false,
                 [](Stream &s, Random &r, int) { s.wide(words(r, int(r.between(100, 500)))); }});
    // Sixteen random bytes written as two 64-bit words; 950 rows in a thousand are null.
    c.push_back({"GUID", "dtGUID", 0, 0, 0, 950, false, [](Stream &s, Random &r, int) {
                     s.le<quint64>(r.next());
                     s.le<quint64>(r.next());
                 }});
    c.push_back({"OBS", "dtMemo", 0, 0, 0, 500, true, [](Stream &s, Random &r, int row) {
                     QString t = words(r, int(r.between(10, 200)));
                     // Every seventh row adds CR LF, a tab, a backslash, and the euro sign and en
                     // dash that ansi turns into single bytes.
                     if (row % 7 == 0)
                         t += QStringLiteral("\r\n\tR$ 10,00 – 2 € ação\\");
                     s.bytes(ansi(t));
                 }});
    c.push_back({"LAUDO", "dtWideMemo", 0, 0, 0, 500, true, [](Stream &s, Random &r, int row) {
                     QString t = personName(r, int(r.between(20, 300)));
                     // Every fifth row adds characters beyond Latin-1, one of them outside the
                     // BMP, which wide() writes as a surrogate pair.
                     if (row % 5 == 0)
                         t += QStringLiteral("\nresultado: ≤ 5 µg/dL 😀");
                     s.wide(t);
                 }});
    c.push_back({"FOTO", "dtBlob", 0, 0, 0, 700, true, [](Stream &s, Random &r, int) {
                     // Between 0 and 120 random bytes, so an empty blob can occur.
                     QByteArray b(qsizetype(r.between(0, 120)), Qt::Uninitialized);
                     for (char &x : b)
                         x = char(r.below(256));
                     s.bytes(b);
                 }});
    return c;
}

// No column has edge values, but CELULAR allows nulls, so writeStream still makes it null in row 3
// and never in rows 0 to 2.
std::vector<Column> authorizationColumns()
{
    std::vector<Column> c;
    c.push_back({"NR_AUTORIZACAO", "dtInt32", 0, 0, 0, 0, false,
                 [](Stream &s, Random &, int row) { s.le<qint32>(4000000 + row); }});
    c.push_back({"LOJA", "dtInt32", 0, 0, 0, 0, false,
                 [](Stream &s, Random &r, int) { s.le<qint32>(qint32(1000 + r.below(37))); }});
    c.push_back({"CD_MEDICO", "dtInt32", 0, 0, 0, 0, false,
                 [](Stream &s, Random &r, int) { s.le<qint32>(qint32(1 + r.below(4000))); }});
    c.push_back({"CARTAO", "dtWideString", 16, 0, 0, 0, false,
                 [](Stream &s, Random &r, int) { s.wide(QStringLiteral("636019") + digitsText(r, 10)); }});
    c.push_back({"NM_BENEFICIARIO", "dtWideString", 80, 0, 0, 0, false,
                 [](Stream &s, Random &r, int) { s.wide(personName(r, int(r.between(60, 80)))); }});
    c.push_back({"NM_MEDICO", "dtWideString", 60, 0, 0, 0, false,
                 [](Stream &s, Random &r, int) { s.wide(personName(r, int(r.between(15, 40)))); }});
    c.push_back({"PROCEDIMENTO", "dtWideString", 10, 0, 0, 0, false,
                 [](Stream &s, Random &r, int) { s.wide(QStringLiteral("1010") + digitsText(r, 4)); }});
    c.push_back({"DT_AUTORIZACAO", "dtDate", 0, 0, 0, 0, false, [](Stream &s, Random &r, int) {
                     s.le<qint32>(dayNumber(QDate(2026, 11, 1).addDays(r.below(30))));
                 }});
    c.push_back({"VALOR", "dtFmtBCD", 0, 18, 2, 0, false, [](Stream &s, Random &r, int) {
                     bcd(s, 18, 2, false, QString::number(r.between(1000, 200000)));
                 }});
    c.push_back({"CELULAR", "dtWideString", 11, 0, 0, 300, false,
                 [](Stream &s, Random &r, int) { s.wide(QStringLiteral("4199") + digitsText(r, 7)); }});
    c.push_back({"STATUS", "dtWideString", 1, 0, 0, 0, false, [](Stream &s, Random &r, int) {
                     s.wide(r.below(20) ? QStringLiteral("A") : QStringLiteral("C"));
                 }});
    return c;
}

QByteArray writeStream(const std::vector<Column> &columns, const QString &name, int rows, quint64 seed,
                       const Renames &renames)
{
    // Object tree: Manager holds TableList, then RelationList; the Table holds its name, TabID and
    // the column, constraint, view and row lists.
    Stream s;
    s.begin("Manager");
    s.begin("TableList");
    s.begin("Table");
    s.propString("Name", name);
    s.propInt("TabID", 0);
    s.begin("ColumnList");
    for (size_t i = 0; i < columns.size(); ++i) {
        const Column &c = columns[i];
        s.begin("Column");
        // A renamed column keeps its generator and data type; only the written Name and SourceName
        // change.
        const QString columnName = renames.value(QString::fromLatin1(c.name), QString::fromLatin1(c.name));
        s.propString("Name", columnName);
        s.propString("SourceName", columnName);
        s.propInt("SourceID", int(i) + 1);
        s.propEnum("DataType", c.dataType);
        if (c.precision)
            s.propInt("Precision", c.precision);
        if (c.scale)
            s.propInt("Scale", c.scale);
        if (c.size)
            s.propInt("Size", c.size);
        s.propBool("Searchable");
        if (c.nullPer1000)
            s.propBool("AllowNull");
        if (c.large)
            s.propBool("BlobData");
        s.propBool("Base");
        s.propBool("OInUpdate");
        s.propBool("OInWhere");
        s.end();
    }
    s.end();
    s.begin("ConstraintList");
    s.end();
    s.begin("ViewList");
    s.end();
    s.begin("RowList");
    // Values of each column from a generator of its own, so that a column's values do not depend on the
    // others'.
    std::vector<Random> values;
    // The null draws come from one generator shared by every column in turn, so the null pattern
    // shifts when columns change, while each value generator is seeded from seed and its column
    // index.
    Random nulls(seed);
    for (size_t i = 0; i < columns.size(); ++i)
        values.emplace_back(seed * 1000003 + i);
    for (int row = 0; row < rows; ++row) {
        s.begin("Row");
        s.propUInt("RowID", quint32(row));
        s.begin("Original");
        // Two passes write the ordinary columns first and the large ones after. Each value is
        // preceded by its column index, so the reordering and the skipped nulls can be told from
        // the stream.
        for (const bool large : {false, true}) {
            for (size_t i = 0; i < columns.size(); ++i) {
                const Column &c = columns[i];
                if (c.large != large)
                    continue;
                // Of the edge rows, the last is null wherever a null is allowed.
                const bool isNull = c.nullPer1000 && (row == kEdgeRows - 1 ||
                                                      (row >= kEdgeRows && nulls.per1000(c.nullPer1000)));
                if (isNull)
                    continue;
                s.le<quint16>(quint16(i));
                c.value(s, values[i], row);
            }
        }
        // Closes Original, then Row.
        s.end();
        s.end();
    }
    s.end(); // RowList
    s.end(); // Table
    s.end(); // TableList
    s.begin("RelationList");
    s.end();
    s.end(); // Manager
    return s.finish();
}

// The first reply of the decode benchmarks, as the client's writer writes it.
QByteArray clinicsStream(int rows, const QString &name, const Renames &renames)
{
    MemTable t;
    auto add = [&](const QString &column, FieldType type, int size = 0) {
        t.addColumn(renames.value(column, column), type, size);
    };
    add(QStringLiteral("CODIGO"), FieldType::Integer);
    add(QStringLiteral("NOME"), FieldType::String, 60);
    add(QStringLiteral("CIDADE"), FieldType::String, 40);
    add(QStringLiteral("CARTAO"), FieldType::String, 16);
    add(QStringLiteral("STATUS"), FieldType::String, 1);
    add(QStringLiteral("LOJA"), FieldType::Integer);
    add(QStringLiteral("VALOR"), FieldType::LargeInt);
    add(QStringLiteral("DATA"), FieldType::Date);
    add(QStringLiteral("ALTERADO"), FieldType::DateTime);
    add(QStringLiteral("NASCIMENTO"), FieldType::Date);
    static const char *cidades[] = {"São Paulo", "Belo Horizonte", "Curitiba", "Porto Alegre", "Salvador"};
    for (int i = 0; i < rows; ++i) {
        t.appendRow({i, QStringLiteral("Beneficiário número %1 da Silva").arg(i),
                     QString::fromUtf8(cidades[i % 5]),
                     QStringLiteral("636019%1").arg(i, 10, 10, QLatin1Char('0')), QStringLiteral("1"),
                     1000 + i % 37, qint64(i) * 1234567, QDate(2020, 1, 1).addDays(i % 2000),
                     QDateTime(QDate(2026, 12, 16), QTime(0, 0).addSecs(i % 86400)),
                     QDate(1950, 1, 1).addDays(i % 20000)});
    }
    return writeBinaryStorage(t, name);
}

} // namespace

const char *shapeName(Shape shape)
{
    switch (shape) {
    case Shape::Clinics:
        return "clinics";
    case Shape::EveryKind:
        return "every-kind";
    case Shape::AuthorizationsMonth:
        return "authorizations";
    }
    // Reached only for a value outside the enum's three cases.
    return "";
}

std::optional<Shape> shapeByName(QByteArrayView name)
{
    // An unknown name gives nullopt.
    for (const Shape s : kShapes) {
        if (name == shapeName(s))
            return s;
    }
    return std::nullopt;
}

int benchmarkRows(Shape shape)
{
    return shape == Shape::EveryKind ? 20000 : 50000;
}

Reply make(Shape shape, int rows, quint64 seed, ListForm form, const Renames &renames)
{
    Reply out;
    out.rows = rows;
    QByteArray stream;
    // The clinics shape ignores seed; its rows depend only on their index.
    if (shape == Shape::Clinics) {
        out.dataSetName = QStringLiteral("Consulta");
        out.columns = 10;
        stream = clinicsStream(rows, out.dataSetName, renames);
    } else {
        const bool everyKind = shape == Shape::EveryKind;
        out.dataSetName = everyKind ? QStringLiteral("Tipos") : QStringLiteral("Autorizacoes");
        const std::vector<Column> columns = everyKind ? everyKindColumns() : authorizationColumns();
        out.columns = int(columns.size());
        stream = writeStream(columns, out.dataSetName, rows, seed, renames);
    }
    // The uncompressed size is recorded before the stream is compressed and then moved into the
    // list.
    out.decompressed = stream.size();
    out.compressed = zlibstream::compress(stream, 6);
    QJsonValue list;
    // Marshalled uses writeDataSetList on the raw stream; the other form builds a typed object
    // whose FDataSets maps the data set's name to Base64 lines of the compressed stream.
    if (form == ListForm::Marshalled) {
        list = writeDataSetList(QList<NamedStream>{{out.dataSetName, std::move(stream)}});
    } else {
        list =
            QJsonObject{{QStringLiteral("type"), QStringLiteral("Data.FireDACJSONReflect.TFDJSONDataSets")},
                        {QStringLiteral("id"), 1},
                        {QStringLiteral("fields"),
                         QJsonObject{{QStringLiteral("FDataSets"),
                                      QJsonObject{{out.dataSetName, base64Lines(out.compressed)}}}}}};
    }
    // Either way the list is the single element of the result array, and the body is written as
    // compact JSON.
    out.body = QJsonDocument(QJsonObject{{QStringLiteral("result"), QJsonArray{list}}})
                   .toJson(QJsonDocument::Compact);
    return out;
}

} // namespace replygen
