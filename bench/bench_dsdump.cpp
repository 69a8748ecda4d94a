// dsdump printing a generated reply to /dev/null, next to a process that only inflates the reply's zlib
// stream (zlib, into a buffer of the right size), both as whole processes started the same way, alternating;
// for each reply of the generator (clinics, every-kind, authorizations). Prints medians and their ratio per
// reply; figures are never checked.
//   bench_dsdump [runs] [SHAPE...]    (default 7 runs, every shape)
//   bench_dsdump --write DIR [SHAPE]  (writes the reply, reply.json, and its stream, stream.z, into DIR)
//   bench_dsdump --inflate FILE SIZE  (the inflating process: reads FILE, inflates it, writes the bytes to
//   stdout)
#include "bench/ReplyGenerator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

int inflateFile(const char *path, qsizetype size)
{
    QFile in(QString::fromLocal8Bit(path));
    if (!in.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray compressed = in.readAll();
    QByteArray out(size, Qt::Uninitialized);
    uLongf n = uLongf(out.size());
    if (uncompress(reinterpret_cast<Bytef *>(out.data()), &n,
                   reinterpret_cast<const Bytef *>(compressed.constData()), uLong(compressed.size())) != Z_OK)
        return 1;
    return std::fwrite(out.constData(), 1, n, stdout) == n ? 0 : 1;
}

double runMs(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(program, arguments);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "bench_dsdump: %s failed\n", qPrintable(program));
        std::exit(1);
    }
    return double(t.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

bool writeReply(const replygen::Reply &r, const QDir &dir)
{
    for (const auto &[name, bytes] :
         {std::pair{QStringLiteral("reply.json"), r.body}, {QStringLiteral("stream.z"), r.compressed}}) {
        QFile out(dir.filePath(name));
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return false;
    }
    return true;
}

// The figures of one reply; returns dsdump / inflate.
double benchReply(replygen::Shape shape, int runs, const QDir &bin)
{
    const replygen::Reply r = replygen::make(shape, replygen::benchmarkRows(shape));
    QTemporaryDir dir;
    if (!writeReply(r, QDir(dir.path())))
        std::exit(1);
    const QString reply = QDir(dir.path()).filePath(QStringLiteral("reply.json"));
    const QString stream = QDir(dir.path()).filePath(QStringLiteral("stream.z"));
    const QString dsdump = bin.filePath(QStringLiteral("dsdump"));
    const QString self = QCoreApplication::applicationFilePath();
    const QStringList inflateArgs{QStringLiteral("--inflate"), stream, QString::number(r.decompressed)};

    // Warm the page cache and the loader for both.
    runMs(dsdump, {reply});
    runMs(self, inflateArgs);
    std::vector<double> dump;
    std::vector<double> inflate;
    for (int i = 0; i < runs; ++i) {
        dump.push_back(runMs(dsdump, {reply}));
        inflate.push_back(runMs(self, inflateArgs));
    }
    const double d = median(dump);
    const double z = median(inflate);
    std::printf("%s: %d rows x %d columns, JSON %.1f MB, zlib stream %.1f MB, %.1f MB inflated\n",
                replygen::shapeName(shape), r.rows, r.columns, r.body.size() / 1e6, r.compressed.size() / 1e6,
                r.decompressed / 1e6);
    std::printf("  dsdump reply.json:            %8.1f ms\n", d);
    std::printf("  inflate the stream alone:     %8.1f ms\n", z);
    std::printf("  dsdump / inflate: %.2f (goal <= 2.0)\n", d / z);
    std::fflush(stdout);
    return d / z;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--inflate") == 0)
        return inflateFile(argv[2], QByteArray(argv[3]).toLongLong());
    QCoreApplication app(argc, argv);
    if (argc >= 3 && qstrcmp(argv[1], "--write") == 0) {
        const auto shape = replygen::shapeByName(argc > 3 ? argv[3] : "clinics");
        if (!shape)
            return 2;
        return writeReply(replygen::make(*shape, replygen::benchmarkRows(*shape)),
                          QDir(QString::fromLocal8Bit(argv[2])))
                   ? 0
                   : 1;
    }
    int runs = 7;
    std::vector<replygen::Shape> shapes;
    for (int i = 1; i < argc; ++i) {
        if (const auto shape = replygen::shapeByName(argv[i]))
            shapes.push_back(*shape);
        else
            runs = std::max(1, QByteArray(argv[i]).toInt());
    }
    if (shapes.empty())
        shapes.assign(std::begin(replygen::kShapes), std::end(replygen::kShapes));
    const QDir bin(QCoreApplication::applicationDirPath());
    std::printf("whole processes, medians of %d runs, output to /dev/null\n", runs);
    double worst = 0;
    for (const replygen::Shape shape : shapes)
        worst = std::max(worst, benchReply(shape, runs, bin));
    std::printf("dsdump / inflate, worst reply: %.2f (goal <= 2.0)\n", worst);
    return 0;
}
