#pragma once

#include <QByteArray>

namespace zlibstream {

// zlib format (2-byte header, Adler-32 trailer), window bits 15, the given level.
QByteArray compress(const QByteArray &data, int level = 6);

// Inflates a zlib stream. The output is capped by what the input could expand to (zlib's own bound of
// about 1032:1) and by maxOutput; a truncated, corrupt or over-long stream throws ServerError.
QByteArray inflate(const QByteArray &data, qsizetype maxOutput = qsizetype(1) << 30);

// True when the bytes start with a zlib header (CMF/FLG check).
bool looksCompressed(const QByteArray &data);

} // namespace zlibstream
