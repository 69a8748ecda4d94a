// The inflater on arbitrary bytes: alone, and as a compressed data set (the stream's first bytes checked
// before the rest is inflated, then read into the columns and every cell read directly).
#include "wireformat/BinaryStorage.h"
#include "wireformat/ServerError.h"
#include "wireformat/Zlib.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        (void)zlibstream::inflate(bytes, qsizetype(1) << 24);
    } catch (const ServerError &) {
    }
    if (!zlibstream::looksCompressed(bytes))
        return 0;
    try {
        const MemTable table = readBinaryStorage(bytes);
        for (int c = 0; c < table.columnCount(); ++c) {
            const MemColumnView v = table.columnView(c);
            for (int r = 0; r < v.size(); ++r) {
                if (v.isNull(r))
                    continue;
                switch (v.type()) {
                case FieldType::String:
                case FieldType::Memo:
                    (void)v.text(r).toString();
                    break;
                case FieldType::Blob:
                    (void)v.bytes(r).toByteArray();
                    break;
                default:
                    (void)table.cell(r, c);
                    break;
                }
            }
        }
    } catch (const ServerError &) {
    }
    return 0;
}
