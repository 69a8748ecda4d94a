// A zlib bomb inside a reply, in a process of its own so that the peak resident size it reads is this
// test's alone: the bomb is refused by its first bytes, never inflated to its size.
#include "wireformat/BinaryStorage.h"
#include "wireformat/DataSetList.h"
#include "wireformat/ServerError.h"
#include "wireformat/Zlib.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <sys/resource.h>

#include <zlib.h>

namespace {

// Peak resident size of this process so far, in bytes.
qint64 peakResident()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) * 1024;
}

// zlib stream of `size` zero bytes, made a megabyte at a time so that making it costs no memory.
QByteArray zeroBomb(qint64 size)
{
    z_stream zs{};
    deflateInit(&zs, 6);
    const QByteArray zeros(1 << 20, '\0');
    QByteArray out;
    char buffer[1 << 16];
    for (qint64 done = 0; done < size; done += zeros.size()) {
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
        zs.avail_in = uInt(zeros.size());
        const int flush = done + zeros.size() >= size ? Z_FINISH : Z_NO_FLUSH;
        do {
            zs.next_out = reinterpret_cast<Bytef *>(buffer);
            zs.avail_out = sizeof buffer;
            deflate(&zs, flush);
            out.append(buffer, qsizetype(sizeof buffer - zs.avail_out));
        } while (zs.avail_out == 0);
    }
    deflateEnd(&zs);
    return out;
}

// A reply whose one data set holds the given compressed bytes.
QByteArray replyWith(const QByteArray &compressed)
{
    QString base64 = base64Lines(compressed);
    const QJsonObject list{{QStringLiteral("Consulta"), base64}};
    return QJsonDocument(QJsonObject{{QStringLiteral("result"),
                                      QJsonArray{QJsonObject{{QStringLiteral("FDataSets"), list}}}}})
        .toJson(QJsonDocument::Compact);
}

} // namespace

class TestInflateBomb : public QObject
{
    Q_OBJECT

private slots:
    void bombIsRefusedWithBoundedMemory()
    {
        // 256 MiB of zeros in about 256 KB: the old reader inflated it to the end before refusing it.
        const QByteArray reply = replyWith(zeroBomb(qint64(256) << 20));
        QVERIFY(reply.size() < (1 << 20));
        const qint64 before = peakResident();
        try {
            (void)readDataSetListDocument(reply);
            QFAIL("bomb read as a data set");
        } catch (const ServerError &e) {
            QVERIFY2(e.message().contains(QLatin1String("ADBS")), qPrintable(e.message()));
        }
        const qint64 grew = peakResident() - before;
        QVERIFY2(grew < (qint64(16) << 20), qPrintable(QStringLiteral("peak grew by %1 MB").arg(grew >> 20)));
    }

    void validLargeReplyStillReads()
    {
        MemTable t;
        t.addColumn(QStringLiteral("ID"), FieldType::Integer);
        t.addColumn(QStringLiteral("NOME"), FieldType::String);
        for (int i = 0; i < 200000; ++i)
            t.appendRow({i, QStringLiteral("nome %1").arg(i % 100)});
        const QByteArray stream = writeBinaryStorage(t, QStringLiteral("Consulta"));
        const QByteArray reply = replyWith(zlibstream::compress(stream, 9));
        const DataSetList list = readDataSetListDocument(reply);
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first().table.rowCount(), 200000);
        QCOMPARE(list.first().table.cell(199999, 1).toString(), QStringLiteral("nome 99"));
    }
};

QTEST_GUILESS_MAIN(TestInflateBomb)
#include "tst_inflatebomb.moc"
