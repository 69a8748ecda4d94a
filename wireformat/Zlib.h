#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <functional>

namespace zlibstream {

// zlib format (2-byte header, Adler-32 trailer), window bits 15, the given level.
QByteArray compress(const QByteArray &data, int level = 6);

inline constexpr qsizetype kMaxOutput = qsizetype(1) << 30;

// What a caller expects of an inflated stream, from its first bytes: the likely size and the most it may be.
struct Bound
{
    qsizetype likely;
    qsizetype most;
};
// Sees the first kHeadBytes of the output (fewer when the stream is shorter); throws ServerError to refuse
// the stream before the rest is inflated.
using HeadCheck = std::function<Bound(QByteArrayView head)>;
inline constexpr qsizetype kHeadBytes = 16;

// Inflates a zlib stream. The output is capped by what the input could expand to (deflate's own bound of
// about 1032:1), by maxOutput and by what check allows; it is inflated into buffers that grow in steps, so
// an over-long stream is refused having cost at most about twice what it was refused at. A truncated,
// corrupt or over-long stream throws ServerError. Data after the end of the zlib stream is ignored.
QByteArray inflate(const QByteArray &data, qsizetype maxOutput = kMaxOutput, const HeadCheck &check = {});

// True when the bytes start with a zlib header (CMF/FLG check).
bool looksCompressed(const QByteArray &data);

} // namespace zlibstream
