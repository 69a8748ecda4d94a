#include "common/PasswordAddends.h"
#include "standins/dataserver/Database.h"
#include "standins/dataserver/HttpServer.h"
#include "standins/dataserver/ServerConfig.h"
#include "standins/dataserver/TsmMethods.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <malloc.h>
#include <pthread.h>
#include <thread>

namespace {

// Runs a statement on the database alone, without HTTP or data-set encoding: the yardstick of the benchmark.
int medeSql(Database &banco, const ServerConfig &config)
{
    QList<double> tempos;
    qsizetype linhas = 0;
    for (int i = 0; i < config.repeticoes; ++i) {
        QElapsedTimer relogio;
        relogio.start();
        linhas = banco.consultaCrua(config.medirSql);
        tempos.append(double(relogio.nsecsElapsed()) / 1e6);
    }
    std::sort(tempos.begin(), tempos.end());
    std::printf("rows %lld median_ms %.3f\n", static_cast<long long>(linhas), tempos.at(tempos.size() / 2));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // Each reply allocates and frees the compressor's buffers (each well under 1 MiB); keep them in the heap
    // instead of mapping and unmapping fresh pages on every request. Blocks from 1 MiB on (request bodies,
    // the statements decoded from them, large replies) are mapped on their own, so that freeing one gives
    // its memory back at once: in a thread's arena it would stay with the arena.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    QCoreApplication app(argc, argv);
    ServerConfig config;
    QString erro;
    bool ajuda = false;
    if (!config.parseArguments(QCoreApplication::arguments(), erro, ajuda)) {
        std::fprintf(stderr, "standin-dataserver: %s\n\n%s", erro.toUtf8().constData(),
                     ServerConfig::usage().toUtf8().constData());
        return 2;
    }
    if (ajuda) {
        std::printf("%s", ServerConfig::usage().toUtf8().constData());
        return 0;
    }
    PasswordAddends::set(config.adendosSenha);

    // Signals are taken by one thread that stops the server; the worker threads inherit the mask.
    sigset_t sinais;
    sigemptyset(&sinais);
    sigaddset(&sinais, SIGINT);
    sigaddset(&sinais, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &sinais, nullptr);

    Database banco(config);
    try {
        if (config.verificar) {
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
            const QString resultado = banco.verificaIntegridade();
            std::printf("%s\n", resultado.toUtf8().constData());
            return resultado == QLatin1String("ok") ? 0 : 1;
        }
        banco.prepara();
        if (!config.medirSql.isEmpty())
            return medeSql(banco, config);
    } catch (const DatabaseError &e) {
        std::fprintf(stderr, "standin-dataserver: database: %s\n", e.mensagem().toUtf8().constData());
        return 1;
    }

    TsmMethods metodos(banco, config);
    HttpServer servidor(metodos, config);
    const int porta = servidor.liga(config.host, config.port);
    if (porta <= 0) {
        std::fprintf(stderr, "standin-dataserver: cannot listen on %s port %u\n",
                     config.host.toUtf8().constData(), unsigned(config.port));
        return 1;
    }
    std::printf("listening on %d\n", porta);
    std::fflush(stdout);
    std::fprintf(stderr, "standin-dataserver: %s database %s, http://%s:%d/datasnap/rest/\n",
                 config.backend == ServerConfig::Backend::Sqlite ? "SQLite" : "PostgreSQL",
                 (config.backend == ServerConfig::Backend::Sqlite ? config.sqlitePath : config.pgBanco)
                     .toUtf8()
                     .constData(),
                 config.host.toUtf8().constData(), porta);

    std::thread watch([&] {
        int sinal = 0;
        sigwait(&sinais, &sinal);
        servidor.para();
    });
    const bool ok = servidor.atende();
    // SIGTERM is blocked here and taken by the watcher's sigwait: this wakes it, it ends nothing.
    pthread_kill(watch.native_handle(), SIGTERM); // NOLINT(bugprone-bad-signal-to-kill-thread)
    watch.join();
    return ok ? 0 : 1;
}
