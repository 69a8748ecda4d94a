#include "standins/dataserver/JsonParameter.h"

#include <rapidjson/reader.h>

#include <QLocale>

#include <cmath>
#include <limits>
#include <vector>

namespace {
// Deeper bodies are refused: no parameter of the protocol nests more than a few levels.
constexpr std::size_t kMaxDepth = 1024;

JsonParameter::Value of(JsonParameter::Value::Type type)
{
    JsonParameter::Value v;
    v.type = type;
    return v;
}
} // namespace

// The reader's events, mapped onto the few places whose values the methods use.
class JsonParameterReader
{
public:
    explicit JsonParameterReader(JsonParameter &out) : m_out(out) {}

    bool Null() { return scalar(of(JsonParameter::Value::Type::Null)); }
    bool Bool(bool b)
    {
        JsonParameter::Value v = of(JsonParameter::Value::Type::Bool);
        v.boolean = b;
        return scalar(v);
    }
    bool Int(int i) { return Int64(i); }
    bool Uint(unsigned u) { return Int64(u); }
    bool Int64(int64_t i)
    {
        JsonParameter::Value v = of(JsonParameter::Value::Type::Integer);
        v.integer = i;
        v.number = double(i);
        return scalar(v);
    }
    bool Uint64(uint64_t u)
    {
        if (u <= uint64_t(std::numeric_limits<int64_t>::max()))
            return Int64(int64_t(u));
        return Double(double(u));
    }
    bool Double(double d)
    {
        JsonParameter::Value v = of(JsonParameter::Value::Type::Number);
        v.number = d;
        return scalar(v);
    }
    // Only with kParseNumbersAsStringsFlag, which is not used.
    static bool RawNumber(const char * /*s*/, rapidjson::SizeType /*n*/, bool /*copy*/) { return false; }
    bool String(const char *s, rapidjson::SizeType n, bool /*copy*/)
    {
        JsonParameter::Value v = of(JsonParameter::Value::Type::String);
        v.text = std::string_view(s, n);
        return scalar(v);
    }
    bool Key(const char *s, rapidjson::SizeType n, bool /*copy*/)
    {
        m_frames.back().key = std::string_view(s, n);
        if (m_frames.size() == 1)
            ++m_out.m_rootMembers;
        return true;
    }
    bool StartObject() { return open(true); }
    bool EndObject(rapidjson::SizeType /*members*/) { return close(); }
    bool StartArray() { return open(false); }
    bool EndArray(rapidjson::SizeType /*elements*/) { return close(); }

private:
    enum class Role
    {
        Other,
        Root,
        RootFields,
        Parameters,
        First,
        FirstFields,
    };
    struct Frame
    {
        Role role;
        std::string_view key;
        std::size_t index = 0; // of the next element, in an array
    };

    // Where the value that starts now goes: the members it belongs to and under which name.
    JsonParameter::Members *members(bool &fields, std::string_view &name) const
    {
        if (m_frames.empty())
            return nullptr;
        const Frame &f = m_frames.back();
        name = f.key;
        fields = f.role == Role::RootFields || f.role == Role::FirstFields;
        switch (f.role) {
        case Role::Root:
        case Role::RootFields:
            return &m_out.m_root;
        case Role::First:
        case Role::FirstFields:
            return &m_out.m_first;
        default:
            return nullptr;
        }
    }

    bool scalar(const JsonParameter::Value &v)
    {
        bool fields = false;
        std::string_view name;
        if (JsonParameter::Members *m = members(fields, name))
            (fields ? m->fields : m->own)[name] = v;
        next();
        return true;
    }

    bool open(bool object)
    {
        if (m_frames.size() >= kMaxDepth)
            return false;
        Role role = Role::Other;
        if (m_frames.empty()) {
            role = object ? Role::Root : Role::Other;
            m_out.m_root.isObject = object;
        } else {
            const Frame &f = m_frames.back();
            if (f.role == Role::Root && object && f.key == "fields")
                role = Role::RootFields;
            else if (f.role == Role::Root && !object && f.key == "_parameters")
                role = Role::Parameters;
            else if (f.role == Role::First && object && f.key == "fields")
                role = Role::FirstFields;
            else if (f.role == Role::Parameters && f.index == 0 && object)
                role = Role::First;
            // A container member of the object is kept as such (its text is empty).
            bool fields = false;
            std::string_view name;
            if (JsonParameter::Members *m = members(fields, name))
                (fields ? m->fields : m->own)[name] = of(JsonParameter::Value::Type::Container);
            if (f.role == Role::Root)
                m_out.m_parametersArray = role == Role::Parameters;
            if (role == Role::First)
                m_out.m_first.isObject = true;
        }
        m_frames.push_back(Frame{role, {}, 0});
        return true;
    }

    bool close()
    {
        m_frames.pop_back();
        next();
        return true;
    }

    void next()
    {
        if (!m_frames.empty())
            ++m_frames.back().index;
    }

    JsonParameter &m_out;
    std::vector<Frame> m_frames;
};

bool JsonParameter::parse(QByteArray &body)
{
    clear();
    if (body.isEmpty())
        return false;
    // The UTF-8 check reads the continuation bytes a lead byte announces without looking for the end: zero
    // bytes after the body keep it inside the buffer (the body's reader leaves room for them).
    const qsizetype size = body.size();
    body.append(kPadding, '\0');
    // data() detaches a shared body: the caller hands over its only reference so that nothing is copied.
    rapidjson::InsituStringStream stream(body.data());
    JsonParameterReader reader(*this);
    rapidjson::Reader parser;
    // The recursive parser: the iterative one trips over null-pointer arithmetic in this RapidJSON's stack,
    // and the reader stops any body nested past kMaxDepth, which bounds the recursion.
    constexpr unsigned kFlags = rapidjson::kParseInsituFlag | rapidjson::kParseValidateEncodingFlag;
    const bool ok = !parser.Parse<kFlags>(stream, reader).IsError() &&
                    stream.Tell() == static_cast<std::size_t>(size); // no NUL before the end
    body.truncate(size);
    if (!ok) {
        clear();
        return false;
    }
    m_chosen = m_rootMembers == 1 && m_parametersArray ? &m_first : &m_root;
    return m_chosen->isObject;
}

void JsonParameter::clear()
{
    m_root = Members();
    m_first = Members();
    m_rootMembers = 0;
    m_parametersArray = false;
    m_chosen = nullptr;
}

JsonParameter::Value JsonParameter::member(std::string_view name) const
{
    if (!m_chosen)
        return {};
    const auto it = m_chosen->own.find(name);
    return it == m_chosen->own.end() ? Value{} : it->second;
}

JsonParameter::Value JsonParameter::field(std::string_view name) const
{
    if (!m_chosen)
        return {};
    const auto it = m_chosen->fields.find(name);
    return it == m_chosen->fields.end() ? Value{} : it->second;
}

QString JsonParameter::Value::toText() const
{
    switch (type) {
    case Type::String:
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    case Type::Integer:
        return QString::number(integer);
    case Type::Number:
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    case Type::Bool:
        return boolean ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return {};
    }
}

bool JsonParameter::Value::toInt32(qint32 &out) const
{
    if ((type != Type::Integer && type != Type::Number) || std::trunc(number) != number ||
        number < double(std::numeric_limits<qint32>::min()) ||
        number > double(std::numeric_limits<qint32>::max()))
        return false;
    out = static_cast<qint32>(number);
    return true;
}
