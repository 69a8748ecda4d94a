// dsdump printing a 50,000-row x 10-column reply to /dev/null, next to a process that only inflates the
// reply's zlib stream (zlib, into a buffer of the right size), both as whole processes started the same way,
// alternating. Prints medians and their ratio; figures are never checked.
//   bench_dsdump [runs]          (default 7)
//   bench_dsdump --write DIR     (writes the reply, reply.json, and its stream, stream.z, into DIR)
//   bench_dsdump --inflate FILE  (the inflating process: reads FILE, inflates it, writes the bytes to stdout)
#include "bench/ReplyFixture.h"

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

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--inflate") == 0)
        return inflateFile(argv[2], QByteArray(argv[3]).toLongLong());
    QCoreApplication app(argc, argv);
    const int runs = argc == 2 ? std::max(1, QByteArray(argv[1]).toInt()) : 7;
    const QDir bin(QCoreApplication::applicationDirPath());

    const ReplyFixture f = ReplyFixture::make();
    QTemporaryDir temporary;
    const bool onlyWrite = argc == 3 && qstrcmp(argv[1], "--write") == 0;
    const QDir dir(onlyWrite ? QString::fromLocal8Bit(argv[2]) : temporary.path());
    const QString reply = dir.filePath(QStringLiteral("reply.json"));
    const QString stream = dir.filePath(QStringLiteral("stream.z"));
    for (const auto &[name, bytes] : {std::pair{reply, f.reply}, {stream, f.compressed}}) {
        QFile out(name);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return 1;
    }
    if (onlyWrite)
        return 0;
    const QString dsdump = bin.filePath(QStringLiteral("dsdump"));
    const QString self = QCoreApplication::applicationFilePath();
    const QStringList inflateArgs{QStringLiteral("--inflate"), stream, QString::number(f.decompressed)};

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
    std::printf("reply of %d rows x 10 columns: JSON %.1f MB, zlib stream %.1f MB, %.1f MB inflated\n",
                ReplyFixture::kRows, f.reply.size() / 1e6, f.compressed.size() / 1e6, f.decompressed / 1e6);
    std::printf("whole processes, medians of %d runs, output to /dev/null\n", runs);
    std::printf("  dsdump reply.json:            %8.1f ms\n", d);
    std::printf("  inflate the stream alone:     %8.1f ms\n", z);
    std::printf("dsdump / inflate: %.2f (goal <= 2.0)\n", d / z);
    return 0;
}
