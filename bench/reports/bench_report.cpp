// The authorizations report with the users' names into PDF against the stand-in server, on loopback and
// through a 40 ms round trip: round trips (queries) of one report, its time, the time of its queries alone.
//   bench_report [rows]   (default 10000)
#include "bench/BenchSupport.h"
#include "client/app/LoginState.h"
#include "client/app/Queries.h"
#include "client/reports/PageDrawing.h"
#include "client/reports/ReportJob.h"
#include "client/reports/uRelAutorizacoes.h"
#include "client/serverlink/UCC.h"
#include "client/serverlink/UCM.h"
#include "tests/support/ClientEnvironment.h"
#include "tests/support/Controls.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sys/resource.h>

namespace {

long peakKib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

const QDate from(2021, 3, 1);
const QDate to(2021, 3, 31);

// What the report sends: the period's query and the names of its cards.
double queriesAlone()
{
    QElapsedTimer t;
    t.start();
    DataSet a;
    DataSet b;
    ExecutaConsulta(TFrelAutorizacoes::sqlAuthorizations(QStringLiteral("12"), from, to), a);
    ExecutaConsulta(TFrelAutorizacoes::sqlPeriodNames(QStringLiteral("12"), from, to), b);
    for (; !b.eof(); b.next())
        b.asString(QStringLiteral("NOME"));
    return double(t.nsecsElapsed()) / 1e6;
}

int pesquisarCalls()
{
    const TDSRestCommand *c = SMClientDoModulo()->command(TsmMethod::Pesquisar);
    return c ? c->executions : 0;
}

struct Mode
{
    double reportMs = 0;
    double queriesMs = 0;
    int roundTrips = 0;
};

// Three runs of the report (and of its queries alone) against the server at that port; medians.
Mode measure(ClientEnvironment &env, quint16 port, QPushButton *bok)
{
    env.module->setServer(QStringLiteral("127.0.0.1"), port);
    QList<double> queriesMs;
    QList<double> reportMs;
    Mode m;
    queriesAlone(); // warm-up: the server's caches, the connection
    for (int i = 0; i < 3; ++i) {
        queriesMs.append(queriesAlone());
        const int before = pesquisarCalls();
        QElapsedTimer t;
        t.start();
        bok->click();
        reportMs.append(double(t.nsecsElapsed()) / 1e6);
        m.roundTrips = pesquisarCalls() - before;
    }
    m.queriesMs = median(queriesMs);
    m.reportMs = median(reportMs);
    return m;
}

} // namespace

int main(int argc, char *argv[])
{
    preferOffscreen();
    QApplication app(argc, argv);
    const int rows = argc > 1 ? QByteArray(argv[1]).toInt() : 10000;

    ClientEnvironment env;
    if (!startClinic(env))
        return 1;
    loginState().PrefixoCartao = QStringLiteral("636019");
    // March 2021: holders and dependents over 2,000 cards, the demo family's among them.
    ClientEnvironment::command(
        QStringLiteral(
            "insert into AUTORIZACOES (AUTORIZACAO, LOJA, DATA, HORA, C_FRANQUIA, CARTAO, C_CODIGO, "
            "CD_PROCEDIMENTO, CD_DEPENDENTE, CD_MEDICO, STATUS, USUARIO, CELULAR) "
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < ") +
        QString::number(rows) +
        QStringLiteral(
            ") "
            "select 2000000 + i, '12', printf('03/%02d/2021', 1 + i % 31), printf('%02d:%02d', 8 + i % 10, i "
            "% 60), "
            "'91', '18', printf('%06d', 123 + i % 2000), '00000001', i % 3, 1 + i % 3, '1', 7, '' from n"));

    QTemporaryDir dir;
    ReportJob job(dir.filePath(QStringLiteral("Relatorios.ini")));
    installReportJob(&job);
    const QString pdf = dir.filePath(QStringLiteral("relatorio.pdf"));
    int pages = 0;
    job.RDP().setOutput([&](const TextJob &t, bool, const QString &) {
        pages = int(t.pages.size());
        QString error;
        if (!writePdf(t, pdf, error))
            std::fprintf(stderr, "%s\n", qPrintable(error));
    });
    TFrelAutorizacoes window;
    window.show();
    control<QLineEdit>(&window, "EdataI")->setText(shortDate(from));
    control<QLineEdit>(&window, "EdataF")->setText(shortDate(to));
    control<QCheckBox>(&window, "CheckBox1")->setChecked(true);

    // The link of a clinic to the network's server: a 40 ms round trip.
    auto link = std::make_unique<DelayedLink>(env.server.port(), 40);

    auto *bok = control<QPushButton>(&window, "Bok");
    const long peakBefore = peakKib();
    const Mode loopback = measure(env, env.server.port(), bok);
    const Mode delayed = measure(env, link->port(), bok);
    link.reset();

    std::printf(
        "authorizations report, %d rows with user names, %d pages into PDF (%lld KiB); medians of 3\n", rows,
        pages, QFileInfo(pdf).size() / 1024);
    std::printf("%-26s %12s %14s %16s %8s\n", "", "round trips", "report ms", "queries alone ms", "ratio");
    for (const auto &[name, m] : {std::pair{"loopback", loopback}, {"40 ms round trip", delayed}})
        std::printf("%-26s %12d %14.1f %16.1f %7.2fx\n", name, m.roundTrips, m.reportMs, m.queriesMs,
                    m.reportMs / m.queriesMs);
    std::printf("name queries sent by the report: %d (one for the period)\n", window.nameQueries());
    std::printf("goals: round trips <= 1 + pages (%d); 40 ms round trip / loopback <= 1.5\n", 1 + pages);
    std::printf("40 ms / loopback: %.2f\n", delayed.reportMs / loopback.reportMs);
    std::printf("peak memory (max RSS): %ld KiB before the runs, %ld KiB after\n", peakBefore, peakKib());
    installReportJob(nullptr);
    return 0;
}
