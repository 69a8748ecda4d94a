#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonValue>
#include <QString>

#include <utility>
#include <vector>

// A small JSON reader for replies: keeps object members in document order (Qt's JSON object sorts them) and
// leaves strings as UTF-8 bytes, so a large Base64 payload is unescaped once and never converted to UTF-16.
namespace jsontree {

struct Node
{
    enum Kind : quint8
    {
        Null,
        False,
        True,
        Number,
        String,
        Array,
        Object,
    };
    // Defined out of line: the member vectors hold Node itself.
    Node();
    ~Node();
    Node(const Node &other);
    Node(Node &&other) noexcept;
    Node &operator=(const Node &other);
    Node &operator=(Node &&other) noexcept;

    Kind kind = Null;
    QByteArray text; // String: unescaped UTF-8; Number: as written
    std::vector<Node> items;
    std::vector<std::pair<QByteArray, Node>> members;

    bool isObject() const { return kind == Object; }
    bool isString() const { return kind == String; }
    bool isNull() const { return kind == Null; }
    // The first member of that name, nullptr when absent or not an object.
    const Node *member(QByteArrayView name) const;
    QString string() const { return QString::fromUtf8(text); }
    qint64 integer(qint64 fallback) const;
};

// Parses one JSON document (surrounding blanks allowed). Throws ServerError on malformed input or nesting
// deeper than maxDepth.
Node parse(QByteArrayView json, int maxDepth = 64);

// The same value as Qt's JSON types (object members then sorted by name, as Qt keeps them), for the few
// callers that hand values on: small results, never a data-set list.
QJsonValue toQJsonValue(const Node &node);

} // namespace jsontree
