// The client's path for each reply of the generator (clinics: 50,000 rows x 10 columns of text, integers and
// dates; every-kind: every value kind of the stream; authorizations: a month of them): from the HTTP body as
// it arrives to a columnar table whose every cell is read once (readDataSetListReply, what the proxy runs for
// Pesquisar), next to zlib's and libdeflate's inflate alone on the same compressed stream, and the client's
// previous path (the envelope through QJsonDocument, written back and parsed again) in the same run. Also
// inflaters side by side (zlib, libdeflate, ISA-L) and the peak memory of a decode. Figures are printed,
// never checked; each reply's summary ends in "every-cell ratio: X.XX" (median client path and read every
// cell / median zlib inflate alone). The reply's JSON is also parsed by RapidJSON's reader into the same
// tree, beside our own reader, alone and on the whole client path.
//   bench_decode [--no-summary] [--reply SHAPE]... [Google Benchmark options]
#include "bench/RapidJsonTree.h"
#include "bench/ReplyGenerator.h"
#include "wireformat/BinaryStorage.h"
#include "wireformat/DataSetList.h"
#include "wireformat/HttpResponse.h"
#include "wireformat/JsonTree.h"
#include "wireformat/ServerError.h"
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
#include <map>
#include <memory>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

using replygen::Shape;

struct Fixture : replygen::Reply
{
    HttpResponse response; // as the client's connection hands it on
};

const Fixture &fixture(Shape shape)
{
    static std::map<Shape, std::unique_ptr<Fixture>> made;
    std::unique_ptr<Fixture> &f = made[shape];
    if (!f) {
        f = std::make_unique<Fixture>();
        static_cast<replygen::Reply &>(*f) = replygen::make(shape, replygen::benchmarkRows(shape));
        f->response.status = 200;
        f->response.reason = "OK";
        f->response.headers = {{"Content-Type", "application/json; charset=UTF-8"},
                               {"Content-Length", QByteArray::number(f->body.size())}};
        f->response.body = f->body;
    }
    return *f;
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
    double real = 0; // values up to 1e308 do not fit an integer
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
                real += v.real(r);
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
    benchmark::DoNotOptimize(real);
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

// ---- the reply's JSON through RapidJSON's reader (RapidJsonTree.h), into the tree our reader makes

using jsontree::Node;

// The client path with RapidJSON for the reply's JSON: the "result" array's first value to the tables.
DataSetList rapidClientPath(const Fixture &f)
{
    Node root = rapidjsontree::parse(f.response.body);
    for (auto &member : root.members) {
        if (member.first == "result" && member.second.kind == Node::Array && !member.second.items.empty())
            return readDataSetList(std::move(member.second.items.front()));
    }
    std::abort();
}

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

void BM_InflateZlib(benchmark::State &state, Shape shape)
{
    const Fixture &f = fixture(shape);
    QByteArray out(f.decompressed, Qt::Uninitialized);
    for (auto _ : state)
        benchmark::DoNotOptimize(inflateZlib(f, out));
    state.SetBytesProcessed(state.iterations() * f.decompressed);
}

void BM_InflateLibdeflate(benchmark::State &state, Shape shape)
{
    const Fixture &f = fixture(shape);
    QByteArray out(f.decompressed, Qt::Uninitialized);
    for (auto _ : state)
        benchmark::DoNotOptimize(inflateLibdeflate(f, out));
    state.SetBytesProcessed(state.iterations() * f.decompressed);
}

#ifdef RZ_HAVE_ISAL
void BM_InflateIsal(benchmark::State &state, Shape shape)
{
    const Fixture &f = fixture(shape);
    QByteArray out(f.decompressed, Qt::Uninitialized);
    for (auto _ : state)
        benchmark::DoNotOptimize(inflateIsal(f, out));
    state.SetBytesProcessed(state.iterations() * f.decompressed);
}
#endif

void BM_DecodeReply(benchmark::State &state, Shape shape)
{
    const Fixture &f = fixture(shape);
    for (auto _ : state) {
        DataSetList list = clientPath(f);
        benchmark::DoNotOptimize(list.first().table.rowCount());
    }
    state.SetBytesProcessed(state.iterations() * f.decompressed);
}

void BM_DecodeReplyReadEveryCell(benchmark::State &state, Shape shape)
{
    const Fixture &f = fixture(shape);
    for (auto _ : state)
        decodeAndReadEveryCell(f);
    state.SetBytesProcessed(state.iterations() * f.decompressed);
}

void BM_JsonParse(benchmark::State &state, Shape shape)
{
    const Fixture &f = fixture(shape);
    for (auto _ : state)
        benchmark::DoNotOptimize(jsontree::parse(f.body).kind);
    state.SetBytesProcessed(state.iterations() * f.body.size());
}

void BM_JsonParseRapid(benchmark::State &state, Shape shape)
{
    const Fixture &f = fixture(shape);
    for (auto _ : state)
        benchmark::DoNotOptimize(rapidjsontree::parse(f.body).kind);
    state.SetBytesProcessed(state.iterations() * f.body.size());
}

void BM_DecodeReplyRapidJson(benchmark::State &state, Shape shape)
{
    const Fixture &f = fixture(shape);
    for (auto _ : state) {
        DataSetList list = rapidClientPath(f);
        benchmark::DoNotOptimize(list.first().table.rowCount());
    }
    state.SetBytesProcessed(state.iterations() * f.decompressed);
}

void BM_PreviousClientPathReadEveryCell(benchmark::State &state, Shape shape)
{
    const Fixture &f = fixture(shape);
    for (auto _ : state)
        previousPathAndReadEveryCell(f);
    state.SetBytesProcessed(state.iterations() * f.decompressed);
}

void BM_DecodeReplyEveryCellAsVariant(benchmark::State &state, Shape shape)
{
    const Fixture &f = fixture(shape);
    for (auto _ : state) {
        const DataSetList list = clientPath(f);
        readEveryCellAsVariant(list.first().table);
    }
    state.SetBytesProcessed(state.iterations() * f.decompressed);
}

void BM_BinaryStreamOnly(benchmark::State &state, Shape shape)
{
    const Fixture &f = fixture(shape);
    const QByteArray raw = zlibstream::inflate(f.compressed);
    for (auto _ : state)
        benchmark::DoNotOptimize(readBinaryStorage(raw).rowCount());
    state.SetBytesProcessed(state.iterations() * f.decompressed);
}

void registerBenchmarks(const std::vector<Shape> &shapes)
{
    using Function = void (*)(benchmark::State &, Shape);
    static const std::pair<const char *, Function> kBenchmarks[] = {
        {"InflateZlib", BM_InflateZlib},
        {"InflateLibdeflate", BM_InflateLibdeflate},
#ifdef RZ_HAVE_ISAL
        {"InflateIsal", BM_InflateIsal},
#endif
        {"BinaryStreamOnly", BM_BinaryStreamOnly},
        {"DecodeReply", BM_DecodeReply},
        {"DecodeReplyRapidJson", BM_DecodeReplyRapidJson},
        {"JsonParse", BM_JsonParse},
        {"JsonParseRapid", BM_JsonParseRapid},
        {"DecodeReplyReadEveryCell", BM_DecodeReplyReadEveryCell},
        {"PreviousClientPathReadEveryCell", BM_PreviousClientPathReadEveryCell},
        {"DecodeReplyEveryCellAsVariant", BM_DecodeReplyEveryCellAsVariant},
    };
    for (const Shape shape : shapes) {
        for (const auto &[name, function] : kBenchmarks) {
            benchmark::RegisterBenchmark(
                (std::string("BM_") + name + '/' + replygen::shapeName(shape)).c_str(), function, shape)
                ->Unit(benchmark::kMillisecond);
        }
    }
}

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

void summary(Shape shape)
{
    const Fixture &f = fixture(shape);
    std::printf("\n%s reply: %d rows x %d columns, JSON %.1f MB, compressed %.1f MB, decompressed %.1f MB\n",
                replygen::shapeName(shape), f.rows, f.columns, f.body.size() / 1e6, f.compressed.size() / 1e6,
                f.decompressed / 1e6);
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

    const double jsonMs = medianMs([&] { benchmark::DoNotOptimize(jsontree::parse(f.body).kind); }, runs);
    const double rapidJsonMs =
        medianMs([&] { benchmark::DoNotOptimize(rapidjsontree::parse(f.body).kind); }, runs);
    const double rapidDecodeMs =
        medianMs([&] { benchmark::DoNotOptimize(rapidClientPath(f).first().table.rowCount()); }, runs);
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
    std::printf(
        "JSON parse to the tree: ours %.2f ms, RapidJSON %.2f ms (%.2f x ours); client path, body to an "
        "open table: ours %.2f ms, with RapidJSON %.2f ms\n",
        jsonMs, rapidJsonMs, rapidJsonMs / jsonMs, decodeMs, rapidDecodeMs);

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
    // The old path's figures were taken on the clinics reply only.
    const bool withOld = shape == Shape::Clinics;
    const OldPath old;
    auto line = [&](const char *label, double now, double before, const char *unit) {
        std::printf("%-58s %7.2f %s", label, now, unit);
        if (withOld && before >= 0)
            std::printf(" %7.2f %s", before, unit);
        std::printf("\n");
    };
    std::printf("\n%-58s %10s %10s\n", "", "now", withOld ? "old path" : "");
    line("zlib inflate alone", zlibMs, old.inflateMs, "ms");
    line("client path, body to an open table", decodeMs, old.decodeMs, "ms");
    line("client path and every cell read (columns; cell() before)", everyCellMs, old.everyCellMs, "ms");
    line("previous client path (QJsonDocument) and every cell read", previousMs, -1, "ms");
    line("client path, every cell as a QVariant (cell())", variantMs, old.everyCellMs, "ms");
    line("client path, every row's value list (rows())", everyRowMs, old.everyRowMs, "ms");
    line("client path and every cell read / zlib inflate (goal <= 1.00)", everyCellMs / zlibMs,
         old.everyCellMs / old.inflateMs, "x ");
    line("same / libdeflate inflate alone (goal <= 2.00)", everyCellMs / libdeflateMs, -1, "x ");
    line("previous client path and every cell read / zlib inflate", previousMs / zlibMs, -1, "x ");
    line("client path alone / zlib inflate", decodeMs / zlibMs, old.decodeMs / old.inflateMs, "x ");
    std::printf("%s every-cell ratio: %.2f, against libdeflate %.2f\n", replygen::shapeName(shape),
                everyCellMs / zlibMs, everyCellMs / libdeflateMs);
}

void peakMemory(Shape shape)
{
    const Fixture &f = fixture(shape);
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
#ifdef __GLIBC__
        const struct mallinfo2 heapBefore = mallinfo2();
#endif
        {
            DataSetList list = clientPath(f);
            // Every cell is readable once decoded: read them all, nothing more is built.
            benchmark::DoNotOptimize(readEveryCell(list.first().table));
            const long peak = statusKb("VmHWM:");
            const long kept = statusKb("VmRSS:");
            const double extra = double(peak - before) * 1024.0;
            std::printf("%s: peak memory of one decode, every cell readable and read: %.1f MB = %.2f x the "
                        "decompressed stream (goal <= 1.50; old path %.2f, %.2f with every row built)\n",
                        replygen::shapeName(shape), extra / 1e6, extra / double(f.decompressed),
                        old.peakDecode, old.peakEveryRow);
            std::printf("memory the decoded table keeps: %.1f MB = %.2f x the decompressed stream\n",
                        double(kept - before) * 1024.0 / 1e6,
                        double(kept - before) * 1024.0 / double(f.decompressed));
#ifdef __GLIBC__
            // What the table holds, as against memory the decode freed that the C library keeps resident.
            const struct mallinfo2 heap = mallinfo2();
            const double held =
                double(heap.uordblks + heap.hblkhd) - double(heapBefore.uordblks + heapBefore.hblkhd);
            std::printf("of which allocated to the table: %.1f MB = %.2f x the decompressed stream\n",
                        held / 1e6, held / double(f.decompressed));
#endif
        }
    } else {
        std::printf("peak memory: /proc/self/clear_refs not available\n");
    }
}

} // namespace

int main(int argc, char **argv)
{
    // --no-summary: only Google Benchmark's own runs (for profiling); --reply SHAPE (repeatable): only those
    // replies (default: every shape of the generator).
    bool withSummary = true;
    std::vector<Shape> shapes;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--no-summary") == 0) {
            withSummary = false;
        } else if (qstrcmp(argv[i], "--reply") == 0 && i + 1 < argc) {
            const auto shape = replygen::shapeByName(argv[++i]);
            if (!shape) {
                std::fprintf(stderr, "bench_decode: unknown reply %s\n", argv[i]);
                return 2;
            }
            shapes.push_back(*shape);
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    if (shapes.empty())
        shapes.assign(std::begin(replygen::kShapes), std::end(replygen::kShapes));
    // Memory first, each reply made just before its decode.
    if (withSummary) {
        for (const Shape shape : shapes)
            peakMemory(shape);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    registerBenchmarks(shapes);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (withSummary) {
        for (const Shape shape : shapes)
            summary(shape);
    }
    return 0;
}
