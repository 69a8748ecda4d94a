#include "common/PasswordAddends.h"
#include "standins/dataserver/Database.h"
#include "standins/dataserver/HttpServer.h"
#include "standins/dataserver/ServerConfig.h"
#include "standins/dataserver/TsmMethods.h"

#include "standins/PortFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <malloc.h>
#include <optional>
#include <pthread.h>
#include <stdexcept>
#include <thread>

namespace {

// Runs a statement on the database alone, without HTTP or data-set encoding: the yardstick of the benchmark.
int runTimeSql(Database &database, const ServerConfig &config)
{
    QList<double> times;
    qsizetype rows = 0;
    for (int i = 0; i < config.repeat; ++i) {
        QElapsedTimer timer;
        timer.start();
        rows = database.queryRaw(config.timeSql);
        times.append(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    std::printf("rows %lld median_ms %.3f\n", static_cast<long long>(rows), times.at(times.size() / 2));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // Each reply allocates and frees its buffers, and each compressor is allocated once and kept
    // (about 200 KiB); blocks under 1 MiB stay in the heap instead of mapping and unmapping fresh pages on
    // every request. Blocks from 1 MiB on (request bodies,
    // the statements decoded from them, large replies) are mapped on their own, so that freeing one gives
    // its memory back at once: in a thread's arena it would stay with the arena.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    QCoreApplication app(argc, argv);
    ServerConfig config;
    QString error;
    bool help = false;
    if (!config.parseArguments(QCoreApplication::arguments(), error, help)) {
        std::fprintf(stderr, "standin-dataserver: %s\n\n%s", error.toUtf8().constData(),
                     ServerConfig::usage().toUtf8().constData());
        return 2;
    }
    if (help) {
        std::printf("%s", ServerConfig::usage().toUtf8().constData());
        return 0;
    }
    PasswordAddends::set(config.passwordAddends);

    // Signals are taken by one thread that stops the server; the connection threads inherit the mask.
    sigset_t signalSet;
    sigemptyset(&signalSet);
    sigaddset(&signalSet, SIGINT);
    sigaddset(&signalSet, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signalSet, nullptr);

    Database database(config);
    try {
        if (config.check) {
            if (config.backend != ServerConfig::Backend::Sqlite) {
                std::fprintf(stderr,
                             "standin-dataserver: --check is for SQLite; on PostgreSQL use pg_amcheck\n");
                return 2;
            }
            if (!QFile::exists(config.sqlitePath)) {
                std::fprintf(stderr, "standin-dataserver: %s does not exist\n",
                             config.sqlitePath.toUtf8().constData());
                return 1;
            }
            const QString result = database.checkIntegrity();
            std::printf("%s\n", result.toUtf8().constData());
            return result == QLatin1String("ok") ? 0 : 1;
        }
        database.setUp();
        if (!config.timeSql.isEmpty())
            return runTimeSql(database, config);
    } catch (const DatabaseError &e) {
        std::fprintf(stderr, "standin-dataserver: database: %s\n", e.message().toUtf8().constData());
        return 1;
    }

    std::optional<TsmMethods> tsm;
    try {
        tsm.emplace(database, config);
    } catch (const std::runtime_error &e) {
        std::fprintf(stderr, "standin-dataserver: %s\n", e.what());
        return 1;
    }
    TsmMethods &methods = *tsm;
    HttpServer server(methods, config);
    const int portNumber = server.bind(config.host, config.port);
    if (portNumber <= 0) {
        std::fprintf(stderr, "standin-dataserver: cannot listen on %s port %u\n",
                     config.host.toUtf8().constData(), unsigned(config.port));
        return 1;
    }
    std::printf("listening on %d\n", portNumber);
    std::fflush(stdout);
    if (!config.portFile.isEmpty() &&
        !writePortFile(config.portFile, static_cast<quint16>(portNumber), error)) {
        std::fprintf(stderr, "standin-dataserver: cannot write %s: %s\n",
                     config.portFile.toUtf8().constData(), error.toUtf8().constData());
        return 1;
    }
    std::fprintf(stderr, "standin-dataserver: %s database %s, http://%s:%d/datasnap/rest/\n",
                 config.backend == ServerConfig::Backend::Sqlite ? "SQLite" : "PostgreSQL",
                 (config.backend == ServerConfig::Backend::Sqlite ? config.sqlitePath : config.pgDatabase)
                     .toUtf8()
                     .constData(),
                 config.host.toUtf8().constData(), portNumber);

    std::thread watch([&] {
        int signalNumber = 0;
        sigwait(&signalSet, &signalNumber);
        server.stop();
    });
    const bool ok = server.serve();
    // SIGTERM is blocked here and taken by the watcher's sigwait: this wakes it, it ends nothing.
    pthread_kill(watch.native_handle(), SIGTERM); // NOLINT(bugprone-bad-signal-to-kill-thread)
    watch.join();
    return ok ? 0 : 1;
}
