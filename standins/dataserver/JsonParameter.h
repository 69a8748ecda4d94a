#pragma once

#include <QByteArray>
#include <QString>

#include <map>
#include <string_view>

// The JSON parameter of a POST body, read in place: RapidJSON's event reader decodes each string inside the
// body's own bytes, and only the object's own members and those of its "fields" object are kept, as views
// into the body. The body is never copied, nor turned into a document of every value; a body whose parameter
// is the whole body and one as {"_parameters":[PARAMETER, ...]} are both understood.
class JsonParameter
{
public:
    JsonParameter() = default;
    JsonParameter(const JsonParameter &) = delete;
    JsonParameter &operator=(const JsonParameter &) = delete;

    struct Value
    {
        enum class Type
        {
            Absent,
            String,
            Integer,
            Number,
            Bool,
            Null,
            Container, // an object or an array
        };
        Type type = Type::Absent;
        std::string_view text; // a string's decoded bytes (UTF-8)
        long long integer = 0;
        double number = 0;
        bool boolean = false;

        // The value as text, as a JSON value converted to a variant gives it ("12", "1.5", "true"; empty for
        // null, containers and absent members).
        QString toText() const;
        // An integer within 32 bits, written as a number: 12 or 12.0 but not 12.5.
        bool toInt32(qint32 &out) const;
    };

    // Zero bytes the reader appends past the body while it reads: a buffer with this much room beyond the
    // body is not reallocated.
    static constexpr qsizetype kPadding = 4;

    // Reads `body` in place (its bytes change). False when it is not one JSON value, or its parameter is not
    // an object; the members found are then empty.
    bool parse(QByteArray &body);

    // A member of the parameter object, and a member of its "fields" object. The views stay valid while
    // the body lives.
    Value member(std::string_view name) const;
    Value field(std::string_view name) const;

private:
    friend class JsonParameterReader;
    void clear();
    struct Members
    {
        std::map<std::string_view, Value, std::less<>> own;
        std::map<std::string_view, Value, std::less<>> fields;
        bool isObject = false;
    };
    Members m_root;
    Members m_first; // of "_parameters"
    int m_rootMembers = 0;
    bool m_parametersArray = false;
    const Members *m_chosen = nullptr;
};
