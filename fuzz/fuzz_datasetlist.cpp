// The data-set list reader on arbitrary bytes: as a JSON reply, and as a binary storage stream (raw or zlib).
#include "wireformat/BinaryStorage.h"
#include "wireformat/DataSetList.h"
#include "wireformat/ServerError.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const DataSetList list = readDataSetListDocument(bytes);
        // Every value, as a QVariant and through the direct column reads.
        for (const NamedTable &set : list) {
            for (int r = 0; r < set.table.rowCount(); ++r) {
                for (int c = 0; c < set.table.columnCount(); ++c) {
                    (void)set.table.cell(r, c);
                    const MemColumnView v = set.table.columnView(c);
                    if (!v.isNull(r) && (v.type() == FieldType::String || v.type() == FieldType::Memo))
                        (void)v.text(r).toString();
                }
            }
        }
    } catch (const ServerError &) {
    }
    try {
        MemTable table = readBinaryStorage(bytes);
        for (int r = 0; r < table.rowCount(); ++r) {
            for (int c = 0; c < table.columnCount(); ++c) {
                (void)MemTable::textOf(table.cell(r, c), table.columns().at(c).type);
                (void)table.cellText(r, c);
            }
        }
    } catch (const ServerError &) {
    }
    return 0;
}
