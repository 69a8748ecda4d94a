/*
 * Compresses and decompresses whole buffers in the zlib format (header and checksum, window bits
 * 15), turning each zlib failure into a ServerError. compress() sizes its output with deflateBound
 * so that one Z_FINISH call finishes the stream. inflate() doubles its buffer up to a cap and
 * rejects data that would pass it. looksCompressed() checks only the two-byte zlib header.
 */
#include "Zlib.h"

#include "ServerError.h"

#include <zlib.h>

#include <algorithm>

namespace zlibstream {

QByteArray compress(const QByteArray &data, int level)
{
    z_stream zs{};
    if (deflateInit2(&zs, level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw ServerError(QStringLiteral("zlib: falha ao iniciar a compressão."));
    QByteArray out(qsizetype(deflateBound(&zs, uLong(data.size()))), Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    zs.avail_in = uInt(data.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    const qsizetype written = qsizetype(zs.total_out);
    deflateEnd(&zs);
    if (rc != Z_STREAM_END)
        throw ServerError(QStringLiteral("zlib: falha na compressão."));
    out.truncate(written);
    return out;
}

QByteArray inflate(const QByteArray &data, qsizetype maxOutput)
{
    // Deflate cannot expand beyond about 1032:1; anything claiming more is malformed.
    const qsizetype cap = std::min(maxOutput, data.size() * 1040 + 4096);
    z_stream zs{};
    if (inflateInit2(&zs, 15) != Z_OK)
        throw ServerError(QStringLiteral("zlib: falha ao iniciar a descompressão."));
    QByteArray out;
    // Starts at four times the input, at least 4096 bytes and never above the cap; a 100-byte
    // input starts with 4096.
    out.resize(std::min<qsizetype>(cap, std::max<qsizetype>(data.size() * 4, 4096)));
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    zs.avail_in = uInt(data.size());
    int rc = Z_OK;
    while (true) {
        if (qsizetype(zs.total_out) == out.size()) {
            if (out.size() >= cap) {
                inflateEnd(&zs);
                throw ServerError(
                    QStringLiteral("Dados compactados inválidos: tamanho descompactado excessivo."));
            }
            out.resize(std::min(cap, out.size() * 2));
        }
        zs.next_out = reinterpret_cast<Bytef *>(out.data() + zs.total_out);
        zs.avail_out = uInt(out.size() - qsizetype(zs.total_out));
        rc = ::inflate(&zs, Z_NO_FLUSH);
        if (rc == Z_STREAM_END)
            break;
        // With output space still free, Z_BUF_ERROR means the input ran out before the stream end.
        // With no space free, the loop just enlarges the buffer and calls again.
        if (rc == Z_BUF_ERROR && zs.avail_out > 0) {
            inflateEnd(&zs);
            throw ServerError(QStringLiteral("Dados compactados inválidos: fluxo zlib truncado."));
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            const QString why = zs.msg ? QString::fromLatin1(zs.msg) : QString::number(rc);
            inflateEnd(&zs);
            throw ServerError(QStringLiteral("Dados compactados inválidos: %1.").arg(why));
        }
    }
    out.truncate(qsizetype(zs.total_out));
    inflateEnd(&zs);
    return out;
}

bool looksCompressed(const QByteArray &data)
{
    if (data.size() < 2)
        return false;
    const auto cmf = quint8(data[0]), flg = quint8(data[1]);
    // The low nibble must be 8 (deflate) and the high nibble at most 7 (window up to 32 KB). The
    // two bytes read big-endian must divide by 31; for example 0x78 0x9C gives 30876 = 31 × 996.
    return (cmf & 0x0F) == 8 && (cmf >> 4) <= 7 && ((cmf << 8) | flg) % 31 == 0;
}

} // namespace zlibstream
