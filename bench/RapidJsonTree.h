#pragma once

// RapidJSON's reader building the tree of wireformat/JsonTree.h, to measure and fuzz it beside our own reader
// on the same bytes (bench_decode, fuzz_jsontree).

#include "wireformat/JsonTree.h"
#include "wireformat/ServerError.h"

// RapidJSON at its best on x86-64: its SSE2 scan of whitespace and unescaped string runs. That scan reads
// aligned 16-byte blocks past the input's end, which AddressSanitizer reports: its builds take the plain
// scan.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RZ_RAPIDJSON_PLAIN_SCAN
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define RZ_RAPIDJSON_PLAIN_SCAN
#endif
#if defined(__SSE2__) && !defined(RAPIDJSON_SSE2) && !defined(RZ_RAPIDJSON_PLAIN_SCAN)
#define RAPIDJSON_SSE2
#endif
#include <rapidjson/reader.h>

#include <vector>

namespace rapidjsontree {

using jsontree::Node;

// Builds the tree from RapidJSON's events: members in document order, strings as UTF-8 bytes, numbers as
// written; a value deeper than maxDepth stops the parse, as our reader does.
class RapidTreeBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, RapidTreeBuilder>
{
public:
    explicit RapidTreeBuilder(int maxDepth) : m_max(maxDepth) {}

    bool Null() { return put(Node()) != nullptr; }
    bool Bool(bool b)
    {
        Node n;
        n.kind = b ? Node::True : Node::False;
        return put(std::move(n)) != nullptr;
    }
    bool RawNumber(const char *text, rapidjson::SizeType size, bool /*copy*/)
    {
        return put(textNode(Node::Number, text, size)) != nullptr;
    }
    bool String(const char *text, rapidjson::SizeType size, bool /*copy*/)
    {
        return put(textNode(Node::String, text, size)) != nullptr;
    }
    bool Key(const char *text, rapidjson::SizeType size, bool /*copy*/)
    {
        m_stack.back()->members.emplace_back(QByteArray(text, size), Node());
        return true;
    }
    bool StartObject() { return open(Node::Object); }
    bool EndObject(rapidjson::SizeType /*members*/) { return close(); }
    bool StartArray() { return open(Node::Array); }
    bool EndArray(rapidjson::SizeType /*items*/) { return close(); }

    Node take() { return std::move(m_root); }

private:
    static Node textNode(Node::Kind kind, const char *text, rapidjson::SizeType size)
    {
        Node n;
        n.kind = kind;
        n.text = QByteArray(text, qsizetype(size));
        return n;
    }
    // The value in its place (the root, an array's next item, the member just named); null past the depth.
    Node *put(Node &&value)
    {
        if (qsizetype(m_stack.size()) > m_max)
            return nullptr;
        if (m_stack.empty()) {
            m_root = std::move(value);
            return &m_root;
        }
        Node *parent = m_stack.back();
        if (parent->kind == Node::Array) {
            parent->items.push_back(std::move(value));
            return &parent->items.back();
        }
        parent->members.back().second = std::move(value);
        return &parent->members.back().second;
    }
    bool open(Node::Kind kind)
    {
        Node n;
        n.kind = kind;
        Node *placed = put(std::move(n));
        if (placed)
            m_stack.push_back(placed);
        return placed != nullptr;
    }
    bool close()
    {
        m_stack.pop_back();
        return true;
    }

    int m_max;
    Node m_root;
    // The open arrays and objects, outermost first; a parent's vector does not grow while a child is open.
    std::vector<Node *> m_stack;
};

// Parses one JSON document (the bytes end at their terminating zero); throws ServerError when RapidJSON
// refuses it.
inline Node parse(const QByteArray &json, int maxDepth = 64)
{
    RapidTreeBuilder builder(maxDepth);
    rapidjson::StringStream stream(json.constData());
    rapidjson::Reader reader;
    if (!reader.Parse<rapidjson::kParseNumbersAsStringsFlag>(stream, builder))
        throw ServerError(QStringLiteral("JSON inválido (posição %1)").arg(reader.GetErrorOffset()));
    return builder.take();
}

} // namespace rapidjsontree
