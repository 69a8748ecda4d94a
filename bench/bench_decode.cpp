// Decoding a query reply of 50,000 rows x 10 columns (text, integers, dates) from JSON into a table, next to
// zlib's inflate alone on the same compressed bytes. Prints both, their ratio (goal: decode <= 1.3 x inflate)
// and the peak memory of one decode relative to the decompressed stream.
#include "BinaryStorage.h"
#include "DataSetList.h"
#include "JsonTree.h"
#include "Zlib.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

constexpr int kRows = 50000;

struct Fixture
{
    QByteArray reply;      // the whole HTTP body
    QByteArray compressed; // one data set's zlib stream
    qsizetype decompressed = 0;
};

const Fixture &fixture()
{
    static const Fixture f = [] {
        MemTable t;
        t.addColumn(QStringLiteral("CODIGO"), FieldType::Integer);
        t.addColumn(QStringLiteral("NOME"), FieldType::String, 60);
        t.addColumn(QStringLiteral("CIDADE"), FieldType::String, 40);
        t.addColumn(QStringLiteral("CARTAO"), FieldType::String, 16);
        t.addColumn(QStringLiteral("STATUS"), FieldType::String, 1);
        t.addColumn(QStringLiteral("LOJA"), FieldType::Integer);
        t.addColumn(QStringLiteral("VALOR"), FieldType::LargeInt);
        t.addColumn(QStringLiteral("DATA"), FieldType::Date);
        t.addColumn(QStringLiteral("ALTERADO"), FieldType::DateTime);
        t.addColumn(QStringLiteral("NASCIMENTO"), FieldType::Date);
        static const char *cidades[] = {"São Paulo", "Belo Horizonte", "Curitiba", "Porto Alegre",
                                        "Salvador"};
        for (int i = 0; i < kRows; ++i) {
            t.appendRow({i, QStringLiteral("Beneficiário número %1 da Silva").arg(i),
                         QString::fromUtf8(cidades[i % 5]),
                         QStringLiteral("636019%1").arg(i, 10, 10, QLatin1Char('0')), QStringLiteral("1"),
                         1000 + i % 37, qint64(i) * 1234567, QDate(2020, 1, 1).addDays(i % 2000),
                         QDateTime(QDate(2026, 12, 16), QTime(0, 0).addSecs(i % 86400)),
                         QDate(1950, 1, 1).addDays(i % 20000)});
        }
        Fixture out;
        const QByteArray raw = writeBinaryStorage(t, QStringLiteral("Consulta"));
        out.decompressed = raw.size();
        out.compressed = zlibstream::compress(raw, 6);
        DataSetList list;
        list.append({QStringLiteral("Consulta"), std::move(t)});
        out.reply = QJsonDocument(QJsonObject{{QStringLiteral("result"), QJsonArray{writeDataSetList(list)}}})
                        .toJson(QJsonDocument::Compact);
        return out;
    }();
    return f;
}

void BM_InflateOnly(benchmark::State &state)
{
    const Fixture &f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(zlibstream::inflate(f.compressed));
    state.SetBytesProcessed(state.iterations() * f.decompressed);
}

void BM_DecodeReply(benchmark::State &state)
{
    const Fixture &f = fixture();
    for (auto _ : state) {
        DataSetList list = readDataSetListDocument(f.reply);
        benchmark::DoNotOptimize(list.first().table.rowCount());
    }
    state.SetBytesProcessed(state.iterations() * f.decompressed);
}

void BM_DecodeReplyEveryRow(benchmark::State &state)
{
    const Fixture &f = fixture();
    for (auto _ : state) {
        DataSetList list = readDataSetListDocument(f.reply);
        benchmark::DoNotOptimize(list.first().table.rows().size());
    }
    state.SetBytesProcessed(state.iterations() * f.decompressed);
}

// Building the value lists of every row of an already read table (the table is copied: copies share the
// stored rows, and the copy's rows are built and freed).
void BM_BuildEveryRow(benchmark::State &state)
{
    const Fixture &f = fixture();
    const DataSetList list = readDataSetListDocument(f.reply);
    for (auto _ : state) {
        const MemTable copy = list.first().table;
        benchmark::DoNotOptimize(copy.rows().size());
    }
    state.SetBytesProcessed(state.iterations() * f.decompressed);
}

void BM_BinaryStreamOnly(benchmark::State &state)
{
    const Fixture &f = fixture();
    const QByteArray raw = zlibstream::inflate(f.compressed);
    for (auto _ : state)
        benchmark::DoNotOptimize(readBinaryStorage(raw).rowCount());
    state.SetBytesProcessed(state.iterations() * f.decompressed);
}

BENCHMARK(BM_InflateOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BinaryStreamOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeReply)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeReplyEveryRow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildEveryRow)->Unit(benchmark::kMillisecond);

template <typename F> double bestMs(F &&f, int runs)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        f();
        best = std::min(best, double(clock.nsecsElapsed()) / 1e6);
    }
    return best;
}

long statusKb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

void summary()
{
    const Fixture &f = fixture();
    const double inflateMs = bestMs([&] { benchmark::DoNotOptimize(zlibstream::inflate(f.compressed)); }, 7);
    const double decodeMs = bestMs(
        [&] { benchmark::DoNotOptimize(readDataSetListDocument(f.reply).first().table.rowCount()); }, 7);
    std::printf("\nreply: %d rows x 10 columns, JSON %.1f MB, compressed %.1f MB, decompressed %.1f MB\n",
                kRows, f.reply.size() / 1e6, f.compressed.size() / 1e6, f.decompressed / 1e6);
    std::printf(
        "inflate only: %.1f ms\ndecode JSON to table: %.1f ms\nratio decode/inflate: %.2f (goal <= 1.30)\n",
        inflateMs, decodeMs, decodeMs / inflateMs);

    // Where the decode time goes, stage by stage.
    const QByteArray raw = zlibstream::inflate(f.compressed);
    const double jsonMs = bestMs([&] { benchmark::DoNotOptimize(jsontree::parse(f.reply).kind); }, 5);
    const QString text = base64Lines(f.compressed);
    const double base64Ms = bestMs([&] { benchmark::DoNotOptimize(fromBase64Lines(text).size()); }, 5);
    const double binaryMs = bestMs([&] { benchmark::DoNotOptimize(readBinaryStorage(raw).rowCount()); }, 5);
    std::printf(
        "  stages: JSON parse %.1f ms, Base64 %.1f ms, inflate %.1f ms, binary stream to table %.1f ms\n",
        jsonMs, base64Ms, inflateMs, binaryMs);
    // A consumer that walks every stored row (rows(), a grid over all of them) pays for the row lists too.
    const double allRowsMs = bestMs(
        [&] {
            DataSetList list = readDataSetListDocument(f.reply);
            benchmark::DoNotOptimize(list.first().table.rows().size());
        },
        5);
    std::printf("decode JSON to table and build every row list: %.1f ms (%.2f x inflate)\n", allRowsMs,
                allRowsMs / inflateMs);
}

void peakMemory()
{
    const Fixture &f = fixture();
    // Peak memory of one decode: reset the high-water mark, decode, compare with the resident size before.
#ifdef __GLIBC__
    // Hand the fixture's freed heap back first, or the decode reuses resident pages and shows no growth.
    malloc_trim(0);
#endif
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly) && clear.write("5") == 1) {
        clear.close();
        const long before = statusKb("VmRSS:");
        long rowsPeak = 0;
        {
            DataSetList list = readDataSetListDocument(f.reply);
            benchmark::DoNotOptimize(list.first().table.rowCount());
            const long peak = statusKb("VmHWM:");
            const double extra = double(peak - before) * 1024.0;
            std::printf("peak memory of one decode: %.1f MB above the input = %.2f x the decompressed size\n",
                        extra / 1e6, extra / double(f.decompressed));
            // Then every row built as value lists (rows(), or any change to the table).
            benchmark::DoNotOptimize(list.first().table.rows().size());
            rowsPeak = statusKb("VmHWM:");
        }
        const double extra = double(rowsPeak - before) * 1024.0;
        std::printf("peak memory with every row built: %.1f MB = %.2f x the decompressed size\n", extra / 1e6,
                    extra / double(f.decompressed));
    } else {
        std::printf("peak memory: /proc/self/clear_refs not available\n");
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Memory first, in a process that has not yet decoded anything.
    peakMemory();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    summary();
    return 0;
}
