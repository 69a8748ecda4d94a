/*
 * Parses JSON bytes into a tree of Node values with a recursive-descent Parser, and converts such
 * a tree into Qt's JSON types. parse() builds a Parser over the bytes and calls document(), which
 * reads one value and then allows only blanks. value() looks at the first byte to choose between
 * object, array, string, literal or number, and recurses with a depth count. Strings are unescaped
 * straight into UTF-8 through the Out buffer, with an eight-byte scan over runs that hold no
 * escapes. Any syntax error throws ServerError with the byte offset where the cursor stood.
 */
#include "wireformat/JsonTree.h"

#include "wireformat/ServerError.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cstring>

namespace jsontree {

namespace {

// Holds a cursor m_p that only moves forward; each reader method starts at the cursor and leaves
// it just past what it consumed.
class Parser
{
public:
    Parser(QByteArrayView json, int maxDepth)
        : m_p(json.data()), m_end(json.data() + json.size()), m_max(maxDepth)
    {}

    // Trailing blanks are skipped before the end check, so "[1] \n" parses while "[1] x" fails
    // with the cursor at the x.
    Node document()
    {
        Node root = value(0);
        blanks();
        if (m_p != m_end)
            fail("dados depois do fim");
        return root;
    }

private:
    // The position is the byte offset of the cursor at the moment of failure, not where the bad
    // value began.
    [[noreturn]] void fail(const char *why) const
    {
        throw ServerError(QStringLiteral("JSON inválido: %1 (posição %2)")
                              .arg(QString::fromUtf8(why))
                              .arg(qsizetype(m_p - m_begin)));
    }

    void blanks()
    {
        while (m_p != m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r'))
            ++m_p;
    }

    // Compares byte by byte and moves the cursor only on a full match; a mismatch or a short input
    // returns false with the cursor unchanged. Only the word itself is checked, so the byte after
    // "true" is judged by the caller's next step.
    bool literal(const char *word)
    {
        const char *q = m_p;
        for (; *word; ++word, ++q) {
            if (q == m_end || *q != *word)
                return false;
        }
        m_p = q;
        return true;
    }

    // The root is read at depth 0 and each container passes depth + 1 to its elements. With
    // maxDepth 0, a scalar or "[]" parses, but "[1]" fails because the 1 is read at depth 1.
    Node value(int depth)
    {
        if (depth > m_max)
            fail("aninhamento profundo demais");
        blanks();
        if (m_p == m_end)
            fail("fim inesperado");
        // A Node starts as Null, which is why the null case below only has to consume the literal.
        Node n;
        switch (*m_p) {
        case '{':
            n.kind = Node::Object;
            ++m_p;
            blanks();
            // An empty object is closed here, since the loop below demands a member name first.
            if (m_p != m_end && *m_p == '}') {
                ++m_p;
                return n;
            }
            while (true) {
                blanks();
                if (m_p == m_end || *m_p != '"')
                    fail("nome de membro esperado");
                QByteArray key = string();
                blanks();
                if (m_p == m_end || *m_p != ':')
                    fail("\":\" esperado");
                ++m_p;
                // Members are appended in document order, and repeated names are all kept.
                n.members.emplace_back(std::move(key), value(depth + 1));
                blanks();
                if (m_p != m_end && *m_p == ',') {
                    ++m_p;
                    continue;
                }
                if (m_p != m_end && *m_p == '}') {
                    ++m_p;
                    return n;
                }
                fail(R"("," ou "}" esperado)");
            }
        case '[':
            n.kind = Node::Array;
            ++m_p;
            blanks();
            // An empty array is closed here; otherwise the loop would try to read "]" as a value.
            if (m_p != m_end && *m_p == ']') {
                ++m_p;
                return n;
            }
            while (true) {
                n.items.push_back(value(depth + 1));
                blanks();
                if (m_p != m_end && *m_p == ',') {
                    ++m_p;
                    continue;
                }
                if (m_p != m_end && *m_p == ']') {
                    ++m_p;
                    return n;
                }
                fail(R"("," ou "]" esperado)");
            }
        case '"':
            n.kind = Node::String;
            n.text = string();
            return n;
        case 't':
            if (!literal("true"))
                fail("valor inválido");
            n.kind = Node::True;
            return n;
        case 'f':
            if (!literal("false"))
                fail("valor inválido");
            n.kind = Node::False;
            return n;
        case 'n':
            if (!literal("null"))
                fail("valor inválido");
            return n;
        // Every other first byte is tried as a number, so a stray character such as "x" is
        // reported by number() as an invalid value.
        default:
            n.kind = Node::Number;
            n.text = number();
            return n;
        }
    }

    // Checks the JSON number grammar without converting it: an optional minus, digits, an optional
    // fraction with at least one digit, and an optional exponent with an optional sign and at
    // least one digit. "-1.5e+3" is kept as those seven bytes, while "1." and "1e" fail. The
    // lambda advances the cursor over digits and reports whether it moved.
    QByteArray number()
    {
        const char *start = m_p;
        auto digits = [this] {
            const char *d = m_p;
            while (m_p != m_end && *m_p >= '0' && *m_p <= '9')
                ++m_p;
            return m_p != d;
        };
        if (m_p != m_end && *m_p == '-')
            ++m_p;
        if (!digits())
            fail("valor inválido");
        if (m_p != m_end && *m_p == '.') {
            ++m_p;
            if (!digits())
                fail("número inválido");
        }
        if (m_p != m_end && (*m_p == 'e' || *m_p == 'E')) {
            ++m_p;
            if (m_p != m_end && (*m_p == '+' || *m_p == '-'))
                ++m_p;
            if (!digits())
                fail("número inválido");
        }
        return QByteArray(start, m_p - start);
    }

    static int hexDigit(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    char32_t hex4()
    {
        if (m_end - m_p < 4)
            fail("escape \\u incompleto");
        char32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const int d = hexDigit(m_p[i]);
            if (d < 0)
                fail("escape \\u inválido");
            v = (v << 4) | char32_t(d);
        }
        m_p += 4;
        return v;
    }

    // Output of string(): writes through a pointer into a buffer sized up front, growing only when escapes
    // were not in the estimate (QByteArray::append per piece costs a call and checks each time).
    class Out
    {
    public:
        // The buffer is made at least 16 bytes, so an estimate of 0 still leaves room; m_o is the
        // write position.
        explicit Out(qsizetype estimate) : m_buf(std::max<qsizetype>(estimate, 16), Qt::Uninitialized)
        {
            m_o = m_buf.data();
        }
        // Ensures n writable bytes after m_o. When growing, the size at least doubles, and m_o is
        // rebuilt from its offset because resize may move the data.
        void room(qsizetype n)
        {
            const qsizetype used = m_o - m_buf.constData();
            if (m_buf.size() - used >= n)
                return;
            m_buf.resize(std::max(used + n, m_buf.size() * 2));
            m_o = m_buf.data() + used;
        }
        void put(const char *p, qsizetype n)
        {
            room(n);
            std::memcpy(m_o, p, size_t(n));
            m_o += n;
        }
        void put(char c)
        {
            room(1);
            *m_o++ = c;
        }
        // Encodes one code point in 1 to 4 bytes, and room(4) covers the longest case. U+00E9
        // becomes C3 A9, and U+1F600 becomes F0 9F 98 80.
        void putUtf8(char32_t c)
        {
            room(4);
            if (c < 0x80) {
                *m_o++ = char(c);
            } else if (c < 0x800) {
                *m_o++ = char(0xC0 | (c >> 6));
                *m_o++ = char(0x80 | (c & 0x3F));
            } else if (c < 0x10000) {
                *m_o++ = char(0xE0 | (c >> 12));
                *m_o++ = char(0x80 | ((c >> 6) & 0x3F));
                *m_o++ = char(0x80 | (c & 0x3F));
            } else {
                *m_o++ = char(0xF0 | (c >> 18));
                *m_o++ = char(0x80 | ((c >> 12) & 0x3F));
                *m_o++ = char(0x80 | ((c >> 6) & 0x3F));
                *m_o++ = char(0x80 | (c & 0x3F));
            }
        }
        // The buffer was sized ahead, so it is cut back to the bytes actually written before it is
        // handed out.
        QByteArray take()
        {
            m_buf.truncate(m_o - m_buf.constData());
            return std::move(m_buf);
        }

    private:
        QByteArray m_buf;
        char *m_o;
    };

    // At the opening quote; returns the unescaped UTF-8 text.
    QByteArray string()
    {
        ++m_p;
        // Up to the next quote is the whole text when there are no escapes, the large case; escapes only
        // shorten it.
        const void *quote = std::memchr(m_p, '"', size_t(m_end - m_p));
        // When there is no closing quote the estimate is 0; the loop then reaches the end and
        // fails with "texto sem fim".
        Out out(quote ? static_cast<const char *>(quote) - m_p : 0);
        while (true) {
            // Copy a run without escapes at once.
            const char *run = m_p;
            // Eight bytes at a time while none is a quote, a backslash or a control character (a long
            // Base64 payload is almost all such bytes).
            while (m_end - m_p >= 8) {
                quint64 v;
                std::memcpy(&v, m_p, 8);
                constexpr quint64 ones = 0x0101010101010101ULL;
                constexpr quint64 highs = 0x8080808080808080ULL;
                // XOR with a repeated byte leaves a zero byte exactly where v held that byte, and
                // any zero byte in x leaves a high bit set in (x - ones) & ~x. The third term does
                // the same for bytes below 0x20. A set high bit only ends the fast loop; the byte
                // loop below then decides each byte exactly.
                const quint64 q = v ^ (ones * '"');
                const quint64 backslash = v ^ (ones * '\\');
                const quint64 special =
                    ((q - ones) & ~q) | ((backslash - ones) & ~backslash) | ((v - ones * 0x20) & ~v);
                if (special & highs)
                    break;
                m_p += 8;
            }
            while (m_p != m_end && *m_p != '"' && *m_p != '\\' && quint8(*m_p) >= 0x20)
                ++m_p;
            // The run may be empty, as right after an escape, in which case put writes nothing.
            out.put(run, m_p - run);
            if (m_p == m_end)
                fail("texto sem fim");
            // The byte loop stops only at a quote, a backslash or a byte below 0x20, so anything
            // else reaching the check below is a control character.
            const char c = *m_p++;
            if (c == '"')
                return out.take();
            if (c != '\\')
                fail("caractere de controle em texto");
            if (m_p == m_end)
                fail("escape incompleto");
            switch (*m_p++) {
            case '"':
                out.put('"');
                break;
            case '\\':
                out.put('\\');
                break;
            case '/':
                out.put('/');
                break;
            case 'b':
                out.put('\b');
                break;
            case 'f':
                out.put('\f');
                break;
            case 'n':
                out.put('\n');
                break;
            case 'r':
                out.put('\r');
                break;
            case 't':
                out.put('\t');
                break;
            case 'u': {
                char32_t cp = hex4();
                if (cp >= 0xD800 && cp < 0xDC00 && m_end - m_p >= 6 && m_p[0] == '\\' && m_p[1] == 'u') {
                    const char *save = m_p;
                    m_p += 2;
                    const char32_t low = hex4();
                    if (low >= 0xDC00 && low < 0xE000)
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    else
                        m_p = save;
                }
                // A surrogate left unpaired, whether high or low, is written as U+FFFD so the
                // output stays valid UTF-8.
                if (cp >= 0xD800 && cp < 0xE000)
                    cp = 0xFFFD; // a lone surrogate
                out.putUtf8(cp);
                break;
            }
            default:
                fail("escape inválido");
            }
        }
    }

    const char *m_p;
    const char *m_end;
    // Initialised from m_p, which is declared above it and so is already set; fail() measures
    // positions from here.
    const char *m_begin = m_p;
    int m_max;
};

} // namespace

Node::Node() = default;
Node::~Node() = default;
Node::Node(const Node &) = default;
Node::Node(Node &&) noexcept = default;
Node &Node::operator=(const Node &) = default;
Node &Node::operator=(Node &&) noexcept = default;

// A linear scan in document order, so with repeated names the first one wins; a node that is not
// an object has no members and gives nullptr.
const Node *Node::member(QByteArrayView name) const
{
    for (const auto &m : members) {
        if (m.first == name)
            return &m.second;
    }
    return nullptr;
}

// Only a Number whose whole text parses as a 64-bit integer is returned: "42" gives 42, while
// "4.2", "1e3" or a value beyond qint64 give the fallback.
qint64 Node::integer(qint64 fallback) const
{
    if (kind != Number)
        return fallback;
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    return ok ? v : fallback;
}

Node parse(QByteArrayView json, int maxDepth)
{
    return Parser(json, maxDepth).document();
}

QJsonValue toQJsonValue(const Node &node)
{
    switch (node.kind) {
    case Node::Null:
        return QJsonValue(QJsonValue::Null);
    case Node::False:
        return false;
    case Node::True:
        return true;
    case Node::Number: {
        // Integers that fit stay integers, as Qt's own parser keeps them.
        bool ok = false;
        // "12" stays the qint64 12, while "1e3" and "2.5" fail toLongLong and become the doubles
        // 1000.0 and 2.5.
        const qint64 i = node.text.toLongLong(&ok);
        if (ok)
            return i;
        return node.text.toDouble();
    }
    case Node::String:
        return node.string();
    case Node::Array: {
        QJsonArray a;
        for (const Node &item : node.items)
            a.append(toQJsonValue(item));
        return a;
    }
    case Node::Object: {
        QJsonObject o;
        // The first of repeated names wins, as member() finds it.
        for (const auto &m : node.members) {
            const QString name = QString::fromUtf8(m.first);
            if (!o.contains(name))
                o.insert(name, toQJsonValue(m.second));
        }
        return o;
    }
    }
    // Reached only when kind holds a value outside the enum.
    return QJsonValue(QJsonValue::Null);
}

} // namespace jsontree
