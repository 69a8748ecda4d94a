// dsdump [FILE|-]
// Reads a data-set list reply (JSON) or a binary storage stream (raw or zlib) and prints each data set's
// columns and rows as tab-separated text. Null is \N; tab, CR, LF and backslash inside values are escaped.
#include "tools/ShortestDecimal.h"
#include "wireformat/BinaryStorage.h"
#include "wireformat/DataSetList.h"
#include "wireformat/ServerError.h"
#include "wireformat/Zlib.h"

#include <QFile>
#include <QStringEncoder>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace {

// Standard output written in large blocks: a 50,000-row reply is half a million cells, and a write (or a
// stream's locking and conversion) per cell would cost more than reading them.
class Output
{
public:
    // Block of 1 MiB; room(n) needs n at most this, and put(string_view) splits longer strings
    // into pieces of this size.
    static constexpr size_t kBlock = size_t(1) << 20;

    // The buffer is allocated once and reused, and the destructor flushes, so bytes already
    // committed still reach stdout when an exception leaves main's try block.
    Output() : m_buf(new char[kBlock]) {}
    ~Output() { flush(); }
    Output(const Output &) = delete;
    Output &operator=(const Output &) = delete;

    // Room for n more bytes (n at most kBlock); write at the pointer, then commit().
    char *room(size_t n)
    {
        // Flushes only when fewer than n bytes remain. The pointer stays valid until the next room
        // or put call, which may flush and move the write position back to the start.
        if (kBlock - m_used < n)
            flush();
        return m_buf.get() + m_used;
    }
    // The used count comes from the end pointer, so writing fewer bytes than were reserved is
    // fine. A write that room reserved but was never committed is simply overwritten later.
    void commit(const char *end) { m_used = size_t(end - m_buf.get()); }
    void put(std::string_view s)
    {
        while (!s.empty()) {
            const size_t n = std::min(s.size(), kBlock);
            char *o = room(n);
            std::memcpy(o, s.data(), n);
            commit(o + n);
            s.remove_prefix(n);
        }
    }
    void put(char c)
    {
        char *o = room(1);
        *o = c;
        commit(o + 1);
    }
    void put(const QString &text)
    {
        const QByteArray utf8 = text.toUtf8();
        put(std::string_view(utf8.constData(), size_t(utf8.size())));
    }

    // UTF-16 text as UTF-8, with backslash, tab, CR and LF escaped; a piece at a time so that a long text
    // never needs more than a block, a surrogate pair kept whole.
    void putEscaped(QStringView text)
    {
        while (!text.isEmpty()) {
            // A piece is at most kBlock/8 = 131072 UTF-16 units, or 131073 with a surrogate pair
            // kept whole. putPiece then reserves 131073 * 3 + 8 = 393227 bytes, which is well
            // inside one block.
            qsizetype n = std::min<qsizetype>(text.size(), qsizetype(kBlock / 8));
            // When a piece would end on a high surrogate, it takes one more unit. The stateless
            // encoder carries nothing between calls, so a split pair would come out as two
            // replacement characters.
            if (n < text.size() && QChar::isHighSurrogate(text[n - 1].unicode()))
                ++n;
            putPiece(text.first(n));
            text = text.sliced(n);
        }
    }

    template <typename Int> void putInteger(Int v)
    {
        // 24 bytes covers any 64-bit integer in decimal with its sign (at most 20 characters), so
        // to_chars cannot run out of room.
        char *o = room(24);
        commit(std::to_chars(o, o + 24, v).ptr);
    }

    bool flush()
    {
        // A failed fwrite sets m_failed for good, yet the buffer is emptied anyway. The return
        // value therefore reports any failure since the start, not just this flush.
        if (m_used && std::fwrite(m_buf.get(), 1, m_used, stdout) != m_used)
            m_failed = true;
        m_used = 0;
        return !m_failed;
    }

private:
    void putPiece(QStringView piece)
    {
        // Worst case is 3 UTF-8 bytes per UTF-16 unit: a BMP character takes 3, a surrogate pair
        // takes 4 for two units, and an escape takes 2 for one unit.
        char *o = room(size_t(piece.size()) * 3 + 8);
        const char16_t *p = piece.utf16();
        const char16_t *end = p + piece.size();
        while (p != end) {
            // ASCII is copied or escaped byte by byte. A whole run of non-ASCII units goes to the
            // encoder, which writes straight into the buffer and returns the new end.
            if (*p >= 0x80) {
                // A run of other characters: Qt's encoder (surrogate pairs, lone halves replaced).
                const char16_t *run = p;
                while (p != end && *p >= 0x80)
                    ++p;
                o = m_utf8.appendToBuffer(o, QStringView(run, p));
                continue;
            }
            switch (*p) {
            case '\\':
                *o++ = '\\';
                *o++ = '\\';
                break;
            case '\t':
                *o++ = '\\';
                *o++ = 't';
                break;
            case '\n':
                *o++ = '\\';
                *o++ = 'n';
                break;
            case '\r':
                *o++ = '\\';
                *o++ = 'r';
                break;
            default:
                *o++ = char(*p);
            }
            ++p;
        }
        commit(o);
    }

    std::unique_ptr<char[]> m_buf;
    size_t m_used = 0;
    bool m_failed = false;
    // Stateless: each appendToBuffer call stands alone, which is why putEscaped keeps surrogate
    // pairs within one piece.
    QStringEncoder m_utf8{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
};

// Writes exactly width digits from the right, padded with zeros, and drops any higher digits; for
// example 7 with width 2 gives "07".
char *digits(char *o, unsigned v, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        o[i] = char('0' + v % 10);
        v /= 10;
    }
    return o + width;
}

// Days from 0001-01-01 (the tables' day 1) to 1970-01-01, the C++ calendar's day 0.
constexpr qint64 kDayOfEpoch = 719163;

// yyyy-MM-dd from the stored day number, by the proleptic Gregorian calendar as Qt's; false outside the
// years 1 to 9999, which the caller prints as Qt does.
bool putDate(char *&o, qint64 day)
{
    using namespace std::chrono;
    if (day < 1 || day > 3652059) // 0001-01-01 .. 9999-12-31
        return false;
    // sys_days counts from 1970-01-01, so day 719163 becomes days{0}, which is 1970-01-01, and day
    // 1 becomes 0001-01-01.
    const year_month_day ymd{sys_days{days{day - kDayOfEpoch}}};
    o = digits(o, unsigned(int(ymd.year())), 4);
    *o++ = '-';
    o = digits(o, unsigned(ymd.month()), 2);
    *o++ = '-';
    o = digits(o, unsigned(ymd.day()), 2);
    return true;
}

// HH:mm:ss.zzz from milliseconds of the day.
void putTime(char *&o, qint64 ms)
{
    // Expects ms in 0 .. one day. For example, 3723004 gives 01:02:03.004.
    o = digits(o, unsigned(ms / 3600000), 2);
    *o++ = ':';
    o = digits(o, unsigned(ms / 60000 % 60), 2);
    *o++ = ':';
    o = digits(o, unsigned(ms / 1000 % 60), 2);
    *o++ = '.';
    o = digits(o, unsigned(ms % 1000), 3);
}

// Values outside what the hand-made forms cover, as Qt prints them.
QString qtText(const MemTable &t, int row, int column)
{
    // Reached for dates, times and doubles the hand-made forms reject, and for every type putCell
    // does not handle itself.
    const QVariant v = t.cell(row, column);
    switch (t.columns().at(column).type) {
    case FieldType::Date:
        return v.toDate().toString(Qt::ISODate);
    case FieldType::Time:
        return v.toTime().toString(QStringLiteral("HH:mm:ss.zzz"));
    case FieldType::DateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    default:
        return MemTable::textOf(v, t.columns().at(column).type);
    }
}

void putCell(Output &out, const MemTable &t, const MemColumnView &v, int row, int column)
{
    // Null prints as \N. A text holding a literal \N prints as \\N, because its backslash is
    // escaped, so the two stay apart.
    if (v.isNull(row)) {
        out.put(std::string_view("\\N"));
        return;
    }
    switch (v.type()) {
    case FieldType::String:
    case FieldType::Memo:
        out.putEscaped(v.text(row));
        return;
    case FieldType::Integer:
        out.putInteger(v.int32(row));
        return;
    case FieldType::LargeInt:
        out.putInteger(v.int64(row));
        return;
    case FieldType::Boolean:
        out.put(v.boolean(row) ? std::string_view("true") : std::string_view("false"));
        return;
    case FieldType::Date: {
        // The date is written into reserved room and committed only on success, so a rejected day
        // leaves nothing behind before the Qt fallback.
        char *o = out.room(16);
        if (putDate(o, v.int32(row))) {
            out.commit(o);
            return;
        }
        break;
    }
    case FieldType::Time: {
        const qint32 ms = v.int32(row);
        // A time outside one day falls through to qtText instead of printing hours of 24 or more.
        if (ms >= 0 && ms < memdate::kMsPerDay) {
            char *o = out.room(16);
            putTime(o, ms);
            out.commit(o);
            return;
        }
        break;
    }
    case FieldType::DateTime: {
        const qint64 ms = v.int64(row);
        const qint64 day = memdate::floorDay(ms);
        // 32 bytes covers the 23 characters of "yyyy-MM-dd HH:mm:ss.zzz". The time part is what is
        // left of ms after the whole days.
        char *o = out.room(32);
        if (putDate(o, day)) {
            *o++ = ' ';
            putTime(o, ms - day * memdate::kMsPerDay);
            out.commit(o);
            return;
        }
        break;
    }
    case FieldType::Blob: {
        // Two lowercase hex digits per byte, high nibble first; an empty blob prints as just "0x".
        static const char kHex[] = "0123456789abcdef";
        const QByteArrayView bytes = v.bytes(row);
        out.put(std::string_view("0x"));
        for (const char byte : bytes) {
            char *o = out.room(2);
            o[0] = kHex[quint8(byte) >> 4];
            o[1] = kHex[quint8(byte) & 15];
            out.commit(o + 2);
        }
        return;
    }
    case FieldType::Float: {
        char *o = out.room(24);
        // Doubles that putShortestDecimal does not cover are handed to MemTable::textOf through
        // qtText.
        if (putShortestDecimal(o, v.real(row))) {
            out.commit(o);
            return;
        }
        break;
    }
    }
    // Reached by break from the Date, Time, DateTime and Float cases, and for any type the switch
    // does not list.
    out.putEscaped(qtText(t, row, column));
}

// Applies the same four escapes as putEscaped, for the set and column names in the headers.
QString escaped(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('\t'), QLatin1String("\\t"))
        .replace(QLatin1Char('\n'), QLatin1String("\\n"))
        .replace(QLatin1Char('\r'), QLatin1String("\\r"));
    return out;
}

void print(Output &out, int index, const NamedTable &set)
{
    const MemTable &t = set.table;
    // The name is escaped for backslash, tab, CR and LF only, so a double quote inside it appears
    // unchanged between the quotes.
    out.put(QStringLiteral("# data set %1: \"%2\", %3 columns, %4 rows\n")
                .arg(index)
                .arg(escaped(set.name))
                .arg(t.columnCount())
                .arg(t.rowCount()));
    QStringList header;
    for (const MemColumn &c : t.columns()) {
        // Each header cell is name:type, with the size in parentheses only when it is positive.
        QString h = escaped(c.name) + QLatin1Char(':') + fieldTypeName(c.type);
        if (c.size > 0)
            h += QStringLiteral("(%1)").arg(c.size);
        header << h;
    }
    out.put(header.join(QLatin1Char('\t')) + QLatin1Char('\n'));
    // The column views are taken once per table, not once per cell.
    std::vector<MemColumnView> views;
    views.reserve(size_t(t.columnCount()));
    for (int c = 0; c < t.columnCount(); ++c)
        views.push_back(t.columnView(c));
    for (int r = 0, rows = t.rowCount(); r < rows; ++r) {
        for (int c = 0; c < int(views.size()); ++c) {
            // A tab goes before every column except the first, and each row ends with LF.
            if (c)
                out.put('\t');
            putCell(out, t, views[size_t(c)], r, c);
        }
        out.put('\n');
    }
}

} // namespace

int main(int argc, char **argv)
{
    // With no argument the input is "-", meaning stdin.
    const QString arg = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("-");
    if (argc > 2 || arg == QLatin1String("-h") || arg == QLatin1String("--help")) {
        std::fprintf(stderr,
                     "usage: dsdump [FILE|-]\n"
                     "Prints the data sets of a data-set list reply (JSON) or of a binary storage stream\n"
                     "(raw or zlib) as tab-separated text.\n");
        // Help exits with 0; an extra argument prints the same usage and exits with 1.
        return argc > 2 ? 1 : 0;
    }
    QFile file;
    bool opened = false;
    if (arg == QLatin1String("-"))
        opened = file.open(stdin, QIODevice::ReadOnly);
    else {
        file.setFileName(arg);
        opened = file.open(QIODevice::ReadOnly);
    }
    if (!opened) {
        std::fprintf(stderr, "dsdump: cannot open %s: %s\n", qUtf8Printable(arg),
                     qUtf8Printable(file.errorString()));
        return 1;
    }
    const QByteArray data = file.readAll();

    try {
        DataSetList sets;
        // Input counts as binary storage when it starts with "ADBS" or looks zlib-compressed, and
        // such a stream yields one table whose name is read into set.name. Anything else is parsed
        // as a JSON data-set list.
        if (data.startsWith("ADBS") || zlibstream::looksCompressed(data)) {
            NamedTable set;
            set.table = readBinaryStorage(data, &set.name);
            sets.append(std::move(set));
        } else {
            sets = readDataSetListDocument(data);
        }
        // Output is created only after parsing succeeds, so a parse error writes nothing to
        // stdout.
        Output out;
        for (int i = 0; i < sets.size(); ++i)
            print(out, i, sets.at(i));
        if (!out.flush()) {
            std::fprintf(stderr, "dsdump: cannot write the output: %s\n", std::strerror(errno));
            return 1;
        }
    } catch (const ServerError &e) {
        std::fprintf(stderr, "dsdump: %s\n", e.what());
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "dsdump: %s\n", e.what());
        return 1;
    }
    // A last fflush reports any stdio buffering failure through the exit status.
    return std::fflush(stdout) == 0 ? 0 : 1;
}
