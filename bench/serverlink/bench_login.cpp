// A login and an authorization as the client makes them, against the stand-in data server behind a proxy that
// gives the loopback link a wide-area round trip. Prints calls, connections opened and total time with one
// connection per call (Connection: close) and with the kept connection.
//
//   bench_login [--rtt MS] [--runs N] [--server PATH]

#include "bench/BenchSupport.h"
#include "client/app/DataSet.h"
#include "client/app/LoginState.h"
#include "client/app/Messages.h"
#include "client/app/Queries.h"
#include "client/app/Services.h"
#include "client/authorization/UAutorizaoProced.h"
#include "client/serverlink/UCM.h"
#include "client/shell/UAcesso.h"
#include "tests/support/TestServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>

namespace {

void check(bool ok, const char *what)
{
    if (!ok)
        throw std::runtime_error(what);
}

// The calls of a login of operator 7 for company 12 and of one authorization for a holder card, in the order
// and with the statements the login and authorization windows send. Returns the number of calls.
int loginAndAuthorization()
{
    const QString company = QStringLiteral("12");
    int calls = 0;

    // Start-up opener, then the login window's creation.
    CarregaDataServidor();
    ++calls;
    check(!SMClientDoModulo()->Versao().isEmpty(), "Versao");
    ++calls;
    // Leaving the operator field: the operator, then the name of each of its companies.
    DataSet operatorSet;
    ExecutaConsulta(TFAcesso::sqlOperator(7), operatorSet);
    ++calls;
    check(!operatorSet.eof(), "operator");
    const QStringList companies =
        operatorSet.asString(QStringLiteral("FORNECEDORES")).split(QLatin1Char(','));
    for (const QString &code : companies) {
        DataSet names;
        ExecutaConsulta(TFAcesso::sqlCompanyName(code.trimmed()), names);
        ++calls;
    }
    // "OK": the server date, the operator again, the company.
    CarregaDataServidor();
    ++calls;
    ExecutaConsulta(TFAcesso::sqlOperator(7), operatorSet);
    ++calls;
    DataSet empresa;
    ExecutaConsulta(TFAcesso::sqlCompany(company), empresa);
    ++calls;
    check(empresa.asString(QStringLiteral("STATUS")) == QLatin1String("1"), "company");

    // Authorization window: supplier step, card step with the card check, the authorization.
    DataSet t;
    ExecutaConsulta(TFAutorizacaoSP::supplierSql(company), t);
    ++calls;
    ExecutaConsulta(TFAutorizacaoSP::professionalsSql(company), t);
    ++calls;
    ExecutaConsulta(TFAutorizacaoSP::proceduresSql(company), t);
    ++calls;
    const QString card = QStringLiteral("6360199110001238");
    ExecutaConsulta(
        TFAutorizacaoSP::holderSql(card.mid(6, 2), card.mid(9, 6), card.mid(8, 1), card.mid(15, 1)), t);
    ++calls;
    check(!t.eof(), "card");
    check(SMClientDoModulo()->Exec_Autoriza_Solavi(company, QStringLiteral("7"), card, QStringLiteral("-88"),
                                                   QStringLiteral("1"), QString()) == QLatin1String("00"),
          "card check");
    ++calls;
    const QString message =
        TFAutorizacaoSP::authorizationMessage(QStringLiteral("00000001"), QStringLiteral("00000001"),
                                              QString(), t.asString(QStringLiteral("CEL_PESSOAL")));
    check(SMClientDoModulo()
              ->Exec_Autoriza_Solavi(company, QStringLiteral("7"), card, QStringLiteral("0"),
                                     QStringLiteral("1"), message)
              .startsWith(QLatin1String("00;")),
          "authorization");
    ++calls;
    return calls;
}

struct Run
{
    int calls = 0;
    int connections = 0;
    double ms = 0;
};

Run measure(quint16 port, bool keepAlive, const LoopbackHttp &proxy)
{
    TClientModule1 module;
    module.setServer(QStringLiteral("127.0.0.1"), port);
    module.Conexao.KeepAlive = keepAlive;
    const int before = proxy.connections();
    QElapsedTimer clock;
    clock.start();
    Run run;
    run.calls = loginAndAuthorization();
    run.ms = double(clock.nsecsElapsed()) / 1e6;
    run.connections = proxy.connections() - before;
    check(run.connections == module.Conexao.connectionsOpened(), "connections counted by the proxy");
    return run;
}

Run median(std::vector<Run> runs)
{
    std::sort(runs.begin(), runs.end(), [](const Run &a, const Run &b) { return a.ms < b.ms; });
    return runs.at(runs.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral("Login and authorization through a delaying proxy."));
    options.addHelpOption();
    options.addOption({QStringLiteral("rtt"), QStringLiteral("Round trip of the link, ms (40)."),
                       QStringLiteral("ms"), QStringLiteral("40")});
    options.addOption({QStringLiteral("runs"),
                       QStringLiteral("Runs of each case; the median is printed (5)."), QStringLiteral("n"),
                       QStringLiteral("5")});
    options.addOption(
        {QStringLiteral("server"), QStringLiteral("standin-dataserver executable."), QStringLiteral("path"),
         QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("standin-dataserver"))});
    options.process(app);
    const int rtt = options.value(QStringLiteral("rtt")).toInt();
    const int runs = std::max(1, options.value(QStringLiteral("runs")).toInt());

    // A message means a failed run: recorded, never shown.
    struct RecordingServices : Services
    {
        QStringList messages;
        bool showMessage(const QString &text, int) override
        {
            messages << text;
            return false;
        }
    } recorder;
    installServices(&recorder);
    QStringList &messages = recorder.messages;

    QTemporaryDir dir;
    ServerProcess server;
    QString error;
    const quint16 serverPort =
        server.start(options.value(QStringLiteral("server")),
                     {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--db"),
                      dir.filePath(QStringLiteral("bench.sqlite"))},
                     error);
    if (!serverPort) {
        std::fprintf(stderr, "bench_login: the server did not start: %s\n", qPrintable(error));
        return 1;
    }

    // Between the client and the server on loopback, as on a wide-area link.
    auto link = std::make_unique<DelayedLink>(serverPort, rtt);
    const quint16 port = link->port();
    const LoopbackHttp &proxy = link->relay();

    int status = 0;
    try {
        // One run first so that the server's database and the client's code are warm for both cases.
        measure(port, true, proxy);
        std::vector<Run> closing, keeping;
        for (int i = 0; i < runs; ++i) {
            closing.push_back(measure(port, false, proxy));
            keeping.push_back(measure(port, true, proxy));
        }
        if (!messages.isEmpty())
            throw std::runtime_error(qPrintable(messages.join(QLatin1Char('\n'))));
        const Run before = median(closing);
        const Run after = median(keeping);
        std::printf("Login and authorization through a %d ms round trip (median of %d runs)\n", rtt, runs);
        std::printf("%-26s %6s %12s %10s %22s\n", "", "calls", "connections", "total ms",
                    "total/(calls x RTT)");
        for (const auto &[name, r] :
             {std::pair{"before: Connection: close", before}, {"after: kept connection", after}})
            std::printf("%-26s %6d %12d %10.1f %22.2f\n", name, r.calls, r.connections, r.ms,
                        r.ms / (r.calls * double(rtt)));
        std::printf("goal: after <= 1.20 x calls x round trip\n");
        std::printf("kept-connection ratio: %.2f\n", after.ms / (after.calls * double(rtt)));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_login: %s\n", e.what());
        status = 1;
    }

    link.reset();
    server.stop();
    return status;
}
