// Our JSON reader (wireformat/JsonTree) and RapidJSON's reader building the same tree (bench/RapidJsonTree.h)
// on the same bytes. With RZ_FUZZ_COMPARE=1 in the environment, an input both take into different trees, or
// only one of them takes, is printed and stops the run: how far the two agree.
#include "bench/RapidJsonTree.h"
#include "wireformat/JsonTree.h"
#include "wireformat/ServerError.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

using jsontree::Node;

bool same(const Node &a, const Node &b)
{
    if (a.kind != b.kind || a.text != b.text || a.items.size() != b.items.size() ||
        a.members.size() != b.members.size())
        return false;
    for (size_t i = 0; i < a.items.size(); ++i) {
        if (!same(a.items[i], b.items[i]))
            return false;
    }
    for (size_t i = 0; i < a.members.size(); ++i) {
        if (a.members[i].first != b.members[i].first || !same(a.members[i].second, b.members[i].second))
            return false;
    }
    return true;
}

template <typename Parse> std::optional<Node> tryParse(Parse parse)
{
    try {
        return parse();
    } catch (const ServerError &) {
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<Node> ours = tryParse([&] { return jsontree::parse(bytes); });
    const std::optional<Node> rapid = tryParse([&] { return rapidjsontree::parse(bytes); });
    static const bool compare = qEnvironmentVariableIntValue("RZ_FUZZ_COMPARE") == 1;
    // RapidJSON reads up to the terminating zero: an input with a zero inside is not the same document to it.
    if (!compare || bytes.contains('\0'))
        return 0;
    if (ours.has_value() != rapid.has_value() || (ours && !same(*ours, *rapid))) {
        std::fprintf(stderr, "fuzz_jsontree: ours %s, RapidJSON %s: %s\n", ours ? "takes it" : "refuses it",
                     rapid ? "takes it" : "refuses it", bytes.toPercentEncoding().constData());
        std::abort();
    }
    return 0;
}
