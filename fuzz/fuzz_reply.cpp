// The HTTP reply parser and the REST reply readers (a text result, and a query's data-set list as the client
// reads it) on arbitrary bytes, delivered in two pieces.
#include "wireformat/DataSetList.h"
#include "wireformat/HttpResponse.h"
#include "wireformat/ServerError.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // The first byte chooses where the stream is cut, as a network read might cut it.
    const qsizetype cut = size ? qsizetype(data[0]) % (qsizetype(size) + 1) : 0;
    try {
        HttpResponseParser parser(1 << 20);
        if (!parser.feed(bytes.left(cut)))
            parser.feed(bytes.mid(cut));
        parser.finish();
        QByteArray raw;
        (void)restResult(parser.response(), &raw);
    } catch (const ServerError &) {
    }
    try {
        HttpResponseParser parser(1 << 20);
        if (!parser.feed(bytes.left(cut)))
            parser.feed(bytes.mid(cut));
        parser.finish();
        (void)readDataSetListReply(parser.response());
    } catch (const ServerError &) {
    }
    return 0;
}
