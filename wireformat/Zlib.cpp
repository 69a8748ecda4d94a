#include "wireformat/Zlib.h"

#include "wireformat/ServerError.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <new>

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
    const auto written = qsizetype(zs.total_out);
    deflateEnd(&zs);
    if (rc != Z_STREAM_END)
        throw ServerError(QStringLiteral("zlib: falha na compressão."));
    out.truncate(written);
    return out;
}

namespace {

[[noreturn]] void tooLarge()
{
    throw ServerError(QStringLiteral("Dados compactados inválidos: tamanho descompactado excessivo."));
}

// The first bytes of the output alone, through zlib's streaming inflate (a few microseconds).
QByteArray inflateHead(const QByteArray &data)
{
    z_stream zs{};
    if (inflateInit2(&zs, 15) != Z_OK)
        throw ServerError(QStringLiteral("zlib: falha ao iniciar a descompressão."));
    QByteArray head(kHeadBytes, Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    zs.avail_in = uInt(data.size());
    zs.next_out = reinterpret_cast<Bytef *>(head.data());
    zs.avail_out = uInt(head.size());
    const int rc = ::inflate(&zs, Z_SYNC_FLUSH);
    const auto got = qsizetype(zs.total_out);
    const QString why = zs.msg ? QString::fromLatin1(zs.msg) : QString::number(rc);
    inflateEnd(&zs);
    if (rc != Z_OK && rc != Z_STREAM_END && !(rc == Z_BUF_ERROR && got > 0))
        throw ServerError(QStringLiteral("Dados compactados inválidos: %1.").arg(why));
    head.truncate(got);
    return head;
}

struct Decompressor
{
    Decompressor() : d(libdeflate_alloc_decompressor())
    {
        if (!d)
            throw std::bad_alloc();
    }
    ~Decompressor() { libdeflate_free_decompressor(d); }
    Decompressor(const Decompressor &) = delete;
    Decompressor &operator=(const Decompressor &) = delete;
    libdeflate_decompressor *d;
};

} // namespace

QByteArray inflate(const QByteArray &data, qsizetype maxOutput, const HeadCheck &check)
{
    // Deflate cannot expand beyond about 1032:1; anything claiming more is malformed.
    qsizetype cap = std::min(maxOutput, data.size() * 1040 + 4096);
    qsizetype size = std::max<qsizetype>(data.size() * 8, 64 << 10);
    if (check) {
        const Bound bound = check(QByteArrayView(inflateHead(data)));
        cap = std::min(cap, bound.most);
        size = bound.likely;
    }
    // libdeflate inflates whole buffers, about three times as fast as zlib. The buffer grows in steps: the
    // first is what the stream is likely to need but at most 32 times its input (a claim in the stream is
    // not trusted with more); each retry frees the last buffer and doubles, up to the cap.
    size = std::min({size, std::max<qsizetype>(data.size() * 32, 4 << 20), cap});
    Decompressor decompressor;
    while (true) {
        QByteArray out(size, Qt::Uninitialized);
        size_t written = 0;
        const libdeflate_result rc =
            libdeflate_zlib_decompress_ex(decompressor.d, data.constData(), size_t(data.size()), out.data(),
                                          size_t(size), nullptr, &written);
        if (rc == LIBDEFLATE_SUCCESS) {
            out.truncate(qsizetype(written));
            return out;
        }
        if (rc != LIBDEFLATE_INSUFFICIENT_SPACE)
            throw ServerError(
                QStringLiteral("Dados compactados inválidos: fluxo zlib corrompido ou truncado."));
        if (size >= cap)
            tooLarge();
        out = QByteArray();
        size = std::min(cap, size * 2);
    }
}

bool looksCompressed(const QByteArray &data)
{
    if (data.size() < 2)
        return false;
    const auto cmf = quint8(data[0]);
    const auto flg = quint8(data[1]);
    return (cmf & 0x0F) == 8 && (cmf >> 4) <= 7 && ((cmf << 8) | flg) % 31 == 0;
}

} // namespace zlibstream
