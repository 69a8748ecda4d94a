// The client's path for a query reply of 50,000 rows x 10 columns (text, integers, dates): from the HTTP
// body as it arrives to a columnar table whose every cell is read once (readDataSetListReply, what the proxy
// runs for Pesquisar), next to zlib's and libdeflate's inflate alone on the same compressed stream, and the
// client's previous path (the envelope through QJsonDocument, written back and parsed again) in the same run.
// Also inflaters side by side (zlib, libdeflate, ISA-L) and the peak memory of a decode. Figures are printed,
// never checked; the last line is "every-cell ratio: X.XX" (median client path and read every cell / median
// zlib inflate alone).
#include "bench/ReplyFixture.h"
#include "wireformat/BinaryStorage.h"
#include "wireformat/DataSetList.h"
#include "wireformat/HttpResponse.h"
#include "wireformat/JsonTree.h"
#include "wireformat/Zlib.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>
#ifdef RZ_HAVE_ISAL
#include <isa-l/igzip_lib.h>
#endif

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

constexpr int kRows = ReplyFixture::kRows;

struct Fixture : ReplyFixture
{
    HttpResponse response; // as the client's connection hands it on
};

const Fixture &fixture()
{
    static const Fixture f = [] {
        Fixture out;
        static_cast<ReplyFixture &>(out) = ReplyFixture::make();
        out.response.status = 200;
        out.response.reason = "OK";
        out.response.headers = {{"Content-Type", "application/json; charset=UTF-8"},
                                {"Content-Length", QByteArray::number(out.reply.size())}};
        out.response.body = out.reply;
        return out;
    }();
    return f;
}

// ---- inflaters alone, each into a buffer of the known size (the least each can cost)

qsizetype inflateZlib(const Fixture &f, QByteArray &out)
{
    uLongf size = uLongf(out.size());
    if (uncompress(reinterpret_cast<Bytef *>(out.data()), &size,
                   reinterpret_cast<const Bytef *>(f.compressed.constData()),
                   uLong(f.compressed.size())) != Z_OK)
        std::abort();
    return qsizetype(size);
}

qsizetype inflateLibdeflate(const Fixture &f, QByteArray &out)
{
    static libdeflate_decompressor *d = libdeflate_alloc_decompressor();
    size_t size = 0;
    if (libdeflate_zlib_decompress(d, f.compressed.constData(), size_t(f.compressed.size()), out.data(),
                                   size_t(out.size()), &size) != LIBDEFLATE_SUCCESS)
        std::abort();
    return qsizetype(size);
}

#ifdef RZ_HAVE_ISAL
qsizetype inflateIsal(const Fixture &f, QByteArray &out)
{
    static auto state = std::make_unique<inflate_state>();
    isal_inflate_init(state.get());
    state->crc_flag = ISAL_ZLIB;
    state->next_in = reinterpret_cast<uint8_t *>(const_cast<char *>(f.compressed.constData()));
    state->avail_in = uint32_t(f.compressed.size());
    state->next_out = reinterpret_cast<uint8_t *>(out.data());
    state->avail_out = uint32_t(out.size());
    if (isal_inflate(state.get()) != ISAL_DECOMP_OK || state->block_state != ISAL_BLOCK_FINISH)
        std::abort();
    return qsizetype(state->total_out);
}
#endif

// ---- reading every cell once, as a grid or a report does

// Through cell(row, column): one QVariant per cell.
void readEveryCellAsVariant(const MemTable &t)
{
    for (int r = 0; r < t.rowCount(); ++r) {
        for (int c = 0; c < t.columnCount(); ++c)
            benchmark::DoNotOptimize(t.cell(r, c));
    }
}

#if __has_include("wireformat/MemColumns.h")
// Direct column reads, row by row as a grid or a report reads them: numbers as they are, text as a view on
// the table's text (its first character read), dates as day numbers.
qint64 readEveryCell(const MemTable &t)
{
    std::vector<MemColumnView> views;
    for (int c = 0; c < t.columnCount(); ++c)
        views.push_back(t.columnView(c));
    qint64 sum = 0;
    for (int r = 0, n = t.rowCount(); r < n; ++r) {
        for (const MemColumnView &v : views) {
            if (v.isNull(r))
                continue;
            switch (v.type()) {
            case FieldType::Integer:
            case FieldType::Date:
            case FieldType::Time:
                sum += v.int32(r);
                break;
            case FieldType::LargeInt:
            case FieldType::DateTime:
                sum += v.int64(r);
                break;
            case FieldType::Float:
                sum += qint64(v.real(r));
                break;
            case FieldType::Boolean:
                sum += v.boolean(r);
                break;
            case FieldType::String:
            case FieldType::Memo: {
                const QStringView s = v.text(r);
                sum += s.size() + (s.isEmpty() ? 0 : s.front().unicode());
                break;
            }
            case FieldType::Blob:
                sum += v.bytes(r).size();
                break;
            }
        }
    }
    return sum;
}
#else
// Built against the table before its columns (the old path's figures): cell() is the only way to read.
qint64 readEveryCell(const MemTable &t)
{
    readEveryCellAsVariant(t);
    return t.rowCount();
}
#endif

// The client's path: the reply as the connection returns it, to the tables (TSMClient::Pesquisar).
DataSetList clientPath(const Fixture &f)
{
    return *readDataSetListReply(f.response);
}

// The client's previous path: the body turned to UTF-16 and back, the envelope parsed by QJsonDocument, the
// list written back as JSON text and parsed again by our reader.
DataSetList previousClientPath(const Fixture &f)
{
    const QJsonDocument doc = QJsonDocument::fromJson(QString::fromUtf8(f.response.body).toUtf8());
    const QJsonValue list = doc.object().value(QStringLiteral("result")).toArray().at(0);
    return readDataSetListDocument(QJsonDocument(list.toObject()).toJson(QJsonDocument::Compact));
}

void decodeAndReadEveryCell(const Fixture &f)
{
    const DataSetList list = clientPath(f);
    benchmark::DoNotOptimize(readEveryCell(list.first().table));
}

void previousPathAndReadEveryCell(const Fixture &f)
{
    const DataSetList list = previousClientPath(f);
    benchmark::DoNotOptimize(readEveryCell(list.first().table));
}

void BM_InflateZlib(benchmark::State &state)
{
    const Fixture &f = fixture();
    QByteArray out(f.decompressed, Qt::Uninitialized);
    for (auto _ : state)
        benchmark::DoNotOptimize(inflateZlib(f, out));
    state.SetBytesProcessed(state.iterations() * f.decompressed);
}

void BM_InflateLibdeflate(benchmark::State &state)
{
    const Fixture &f = fixture();
    QByteArray out(f.decompressed, Qt::Uninitialized);
    for (auto _ : state)
        benchmark::DoNotOptimize(inflateLibdeflate(f, out));
    state.SetBytesProcessed(state.iterations() * f.decompressed);
}

#ifdef RZ_HAVE_ISAL
void BM_InflateIsal(benchmark::State &state)
{
    const Fixture &f = fixture();
    QByteArray out(f.decompressed, Qt::Uninitialized);
    for (auto _ : state)
        benchmark::DoNotOptimize(inflateIsal(f, out));
    state.SetBytesProcessed(state.iterations() * f.decompressed);
}
BENCHMARK(BM_InflateIsal)->Unit(benchmark::kMillisecond);
#endif

void BM_DecodeReply(benchmark::State &state)
{
    const Fixture &f = fixture();
    for (auto _ : state) {
        DataSetList list = clientPath(f);
        benchmark::DoNotOptimize(list.first().table.rowCount());
    }
    state.SetBytesProcessed(state.iterations() * f.decompressed);
}

void BM_DecodeReplyReadEveryCell(benchmark::State &state)
{
    const Fixture &f = fixture();
    for (auto _ : state)
        decodeAndReadEveryCell(f);
    state.SetBytesProcessed(state.iterations() * f.decompressed);
}

void BM_PreviousClientPathReadEveryCell(benchmark::State &state)
{
    const Fixture &f = fixture();
    for (auto _ : state)
        previousPathAndReadEveryCell(f);
    state.SetBytesProcessed(state.iterations() * f.decompressed);
}

void BM_DecodeReplyEveryCellAsVariant(benchmark::State &state)
{
    const Fixture &f = fixture();
    for (auto _ : state) {
        const DataSetList list = clientPath(f);
        readEveryCellAsVariant(list.first().table);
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

BENCHMARK(BM_InflateZlib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InflateLibdeflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BinaryStreamOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeReply)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeReplyReadEveryCell)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviousClientPathReadEveryCell)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeReplyEveryCellAsVariant)->Unit(benchmark::kMillisecond);

// This thread's CPU time in milliseconds: on a machine shared with other work, time spent waiting for a core
// is not counted (page faults and system calls are).
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Median of several timed runs, in milliseconds of CPU time.
template <typename F> double medianMs(F &&f, int runs)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const double start = cpuMs();
        f();
        times.push_back(cpuMs() - start);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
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

// The old path: main before the columnar table and libdeflate (rows kept in the stream, built as QVariant
// lists when read; zlib), measured with this bench (built against that table) on the same machine in the same
// hour, 2026-12-17, CPU-time medians like the figures beside them.
struct OldPath
{
    double inflateMs = 11.22;
    double decodeMs = 15.02;
    double everyCellMs = 251.69; // decode, then every cell through cell(row, column)
    double everyRowMs = 52.10;   // decode, then every row's value list (rows())
    double peakDecode = 1.40;    // x the decompressed stream
    double peakEveryRow = 4.13;  // every row built: every cell readable without building it again
};

void summary()
{
    const Fixture &f = fixture();
    std::printf("\nreply: %d rows x 10 columns, JSON %.1f MB, compressed %.1f MB, decompressed %.1f MB\n",
                kRows, f.reply.size() / 1e6, f.compressed.size() / 1e6, f.decompressed / 1e6);
    constexpr int runs = 15;
    QByteArray out(f.decompressed, Qt::Uninitialized);
    // The headline figures first, while nothing else the summary makes is in memory.
    const double zlibMs = medianMs([&] { benchmark::DoNotOptimize(inflateZlib(f, out)); }, runs);
    const double everyCellMs = medianMs([&] { decodeAndReadEveryCell(f); }, runs);
    const double decodeMs =
        medianMs([&] { benchmark::DoNotOptimize(clientPath(f).first().table.rowCount()); }, runs);
    const double libdeflateMs = medianMs([&] { benchmark::DoNotOptimize(inflateLibdeflate(f, out)); }, runs);
    const double previousMs = medianMs([&] { previousPathAndReadEveryCell(f); }, runs);
    std::printf("CPU time of this thread, medians of %d runs each\n", runs);
    std::printf("inflate alone: zlib %.2f ms, libdeflate %.2f ms (%.2f x zlib)", zlibMs, libdeflateMs,
                libdeflateMs / zlibMs);
#ifdef RZ_HAVE_ISAL
    const double isalMs = medianMs([&] { benchmark::DoNotOptimize(inflateIsal(f, out)); }, runs);
    std::printf(", ISA-L %.2f ms (%.2f x zlib)", isalMs, isalMs / zlibMs);
#endif
    std::printf("\n");
    const double ourInflateMs =
        medianMs([&] { benchmark::DoNotOptimize(zlibstream::inflate(f.compressed)); }, runs);
    std::printf("our inflater (libdeflate, buffer grown in steps): %.2f ms\n", ourInflateMs);

    const double jsonMs = medianMs([&] { benchmark::DoNotOptimize(jsontree::parse(f.reply).kind); }, runs);
    double base64Ms = 0, binaryMs = 0, readMs = 0;
    {
        const QString text = base64Lines(f.compressed);
        base64Ms = medianMs([&] { benchmark::DoNotOptimize(fromBase64Lines(text).size()); }, runs);
    }
    {
        const QByteArray raw = zlibstream::inflate(f.compressed);
        binaryMs = medianMs([&] { benchmark::DoNotOptimize(readBinaryStorage(raw).rowCount()); }, runs);
    }
    {
        const DataSetList decoded = clientPath(f);
        readMs = medianMs([&] { benchmark::DoNotOptimize(readEveryCell(decoded.first().table)); }, runs);
    }
    std::printf(
        "stages: JSON parse %.2f ms, Base64 %.2f ms, inflate %.2f ms, binary stream to columns (text copied) "
        "%.2f ms, read every cell %.2f ms\n",
        jsonMs, base64Ms, ourInflateMs, binaryMs, readMs);

    const double variantMs = medianMs(
        [&] {
            const DataSetList list = clientPath(f);
            readEveryCellAsVariant(list.first().table);
        },
        runs);
    const double everyRowMs = medianMs(
        [&] {
            const DataSetList list = clientPath(f);
            benchmark::DoNotOptimize(list.first().table.rows().size());
        },
        runs);
    const OldPath old;
    std::printf("\n%-58s %10s %10s\n", "", "now", "old path");
    std::printf("%-58s %7.2f ms %7.2f ms\n", "zlib inflate alone", zlibMs, old.inflateMs);
    std::printf("%-58s %7.2f ms %7.2f ms\n", "client path, body to an open table", decodeMs, old.decodeMs);
    std::printf("%-58s %7.2f ms %7.2f ms\n", "client path and every cell read (columns; cell() before)",
                everyCellMs, old.everyCellMs);
    std::printf("%-58s %7.2f ms\n", "previous client path (QJsonDocument) and every cell read", previousMs);
    std::printf("%-58s %7.2f ms %7.2f ms\n", "client path, every cell as a QVariant (cell())", variantMs,
                old.everyCellMs);
    std::printf("%-58s %7.2f ms %7.2f ms\n", "client path, every row's value list (rows())", everyRowMs,
                old.everyRowMs);
    std::printf("%-58s %7.2f x  %7.2f x  (goal <= 1.00)\n", "client path and every cell read / zlib inflate",
                everyCellMs / zlibMs, old.everyCellMs / old.inflateMs);
    std::printf("%-58s %7.2f x             (goal <= 2.00)\n", "same / libdeflate inflate alone",
                everyCellMs / libdeflateMs);
    std::printf("%-58s %7.2f x\n", "previous client path and every cell read / zlib inflate",
                previousMs / zlibMs);
    std::printf("%-58s %7.2f x  %7.2f x\n", "client path alone / zlib inflate", decodeMs / zlibMs,
                old.decodeMs / old.inflateMs);
    std::printf("every-cell ratio: %.2f\n", everyCellMs / zlibMs);
}

void peakMemory()
{
    const Fixture &f = fixture();
    const OldPath old;
    // Peak memory of one decode: reset the high-water mark, decode, compare with the resident size before.
#ifdef __GLIBC__
    // Hand the fixture's freed heap back first, or the decode reuses resident pages and shows no growth.
    malloc_trim(0);
#endif
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly) && clear.write("5") == 1) {
        clear.close();
        const long before = statusKb("VmRSS:");
        {
            DataSetList list = clientPath(f);
            // Every cell is readable once decoded: read them all, nothing more is built.
            benchmark::DoNotOptimize(readEveryCell(list.first().table));
            const long peak = statusKb("VmHWM:");
            const long kept = statusKb("VmRSS:");
            const double extra = double(peak - before) * 1024.0;
            std::printf("peak memory of one decode, every cell readable and read: %.1f MB = %.2f x the "
                        "decompressed stream (goal <= 1.50; old path %.2f, %.2f with every row built)\n",
                        extra / 1e6, extra / double(f.decompressed), old.peakDecode, old.peakEveryRow);
            std::printf("memory the decoded table keeps: %.1f MB = %.2f x the decompressed stream\n",
                        double(kept - before) * 1024.0 / 1e6,
                        double(kept - before) * 1024.0 / double(f.decompressed));
        }
    } else {
        std::printf("peak memory: /proc/self/clear_refs not available\n");
    }
}

} // namespace

int main(int argc, char **argv)
{
    // --no-summary: only Google Benchmark's own runs (for profiling).
    bool withSummary = true;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--no-summary") == 0) {
            withSummary = false;
            std::copy(argv + i + 1, argv + argc, argv + i);
            --argc;
            break;
        }
    }
    // Memory first, in a process that has not yet decoded anything.
    if (withSummary)
        peakMemory();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (withSummary)
        summary();
    return 0;
}
