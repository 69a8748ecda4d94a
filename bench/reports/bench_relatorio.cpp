// The authorizations report with the users' names into PDF against the stand-in server, on loopback and
// through a 40 ms round trip: round trips (queries) of one report, its time, the time of its queries alone.
//   bench_relatorio [rows]   (default 10000)
#include "client/app/LoginState.h"
#include "client/app/Queries.h"
#include "client/reports/PageDrawing.h"
#include "client/reports/UConfiguraRDP.h"
#include "client/reports/uRelAutorizacoes.h"
#include "client/serverlink/UCC.h"
#include "client/serverlink/UCM.h"
#include "tests/support/ClientEnvironment.h"
#include "tests/support/Controls.h"
#include "tests/support/LoopbackHttp.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sys/resource.h>

namespace {

long picoKb()
{
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    return uso.ru_maxrss;
}

double mediana(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

const QDate inicio(2021, 3, 1);
const QDate fim(2021, 3, 31);

// What the report sends: the period's query and the names of its cards.
double soConsultas()
{
    QElapsedTimer t;
    t.start();
    MemTable a;
    MemTable b;
    ExecutaConsulta(TFrelAutorizacoes::sqlAutorizacoes(QStringLiteral("12"), inicio, fim), a);
    ExecutaConsulta(TFrelAutorizacoes::sqlNomesDoPeriodo(QStringLiteral("12"), inicio, fim), b);
    for (; !b.eof(); b.next())
        b.asString(QStringLiteral("NOME"));
    return double(t.nsecsElapsed()) / 1e6;
}

int chamadasPesquisar()
{
    const TDSRestCommand *c = SMClientDoModulo()->command(TsmMethod::Pesquisar);
    return c ? c->executions : 0;
}

struct Modo
{
    double relatorioMs = 0;
    double consultasMs = 0;
    int idasEVoltas = 0;
};

// Three runs of the report (and of its queries alone) against the server at that port; medians.
Modo mede(ClientEnvironment &amb, quint16 porta, QPushButton *bok)
{
    amb.module->setServer(QStringLiteral("127.0.0.1"), porta);
    QList<double> consultasMs;
    QList<double> relatorioMs;
    Modo m;
    soConsultas(); // warm-up: the server's caches, the connection
    for (int i = 0; i < 3; ++i) {
        consultasMs.append(soConsultas());
        const int antes = chamadasPesquisar();
        QElapsedTimer t;
        t.start();
        bok->click();
        relatorioMs.append(double(t.nsecsElapsed()) / 1e6);
        m.idasEVoltas = chamadasPesquisar() - antes;
    }
    m.consultasMs = mediana(consultasMs);
    m.relatorioMs = mediana(relatorioMs);
    return m;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int linhas = argc > 1 ? QByteArray(argv[1]).toInt() : 10000;
    if (qEnvironmentVariableIsEmpty("RZ_BIN_DIR"))
        qputenv("RZ_BIN_DIR", QCoreApplication::applicationDirPath().toUtf8());

    ClientEnvironment amb;
    if (!amb.start())
        return 1;
    loginState().CodEmpresa = QStringLiteral("12");
    loginState().NomeEmpresa = QStringLiteral("CLINICA SAO LUCAS");
    loginState().PrefixoCartao = QStringLiteral("636019");
    // March 2021: holders and dependents over 2,000 cards, the demo family's among them.
    ClientEnvironment::command(
        QStringLiteral(
            "insert into AUTORIZACOES (AUTORIZACAO, LOJA, DATA, HORA, C_FRANQUIA, CARTAO, C_CODIGO, "
            "CD_PROCEDIMENTO, CD_DEPENDENTE, CD_MEDICO, STATUS, USUARIO, CELULAR) "
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < ") +
        QString::number(linhas) +
        QStringLiteral(
            ") "
            "select 2000000 + i, '12', printf('03/%02d/2021', 1 + i % 31), printf('%02d:%02d', 8 + i % 10, i "
            "% 60), "
            "'91', '18', printf('%06d', 123 + i % 2000), '00000001', i % 3, 1 + i % 3, '1', 7, '' from n"));

    QTemporaryDir dir;
    TFrdp::arquivo() = dir.filePath(QStringLiteral("Relatorios.ini"));
    TFrdp frdp;
    const QString pdf = dir.filePath(QStringLiteral("relatorio.pdf"));
    int paginas = 0;
    frdp.RDP.defineSaida([&](const TextJob &t, bool, const QString &) {
        paginas = int(t.paginas.size());
        QString erro;
        if (!writePdf(t, pdf, erro))
            std::fprintf(stderr, "%s\n", qPrintable(erro));
    });
    TFrelAutorizacoes janela;
    janela.show();
    control<QLineEdit>(&janela, "EdataI")->setText(shortDate(inicio));
    control<QLineEdit>(&janela, "EdataF")->setText(shortDate(fim));
    control<QCheckBox>(&janela, "CheckBox1")->setChecked(true);

    // The link of a clinic to the network's server: every byte delayed by half of a 40 ms round trip, on
    // a thread of its own so that the client's work does not hold the delays back.
    QThread linha;
    QObject naLinha;
    naLinha.moveToThread(&linha);
    linha.start();
    std::unique_ptr<LoopbackHttp> atraso;
    QMetaObject::invokeMethod(
        &naLinha,
        [&] {
            atraso = std::make_unique<LoopbackHttp>();
            atraso->relayTo(amb.server.port());
            atraso->setRoundTrip(40);
        },
        Qt::BlockingQueuedConnection);

    auto *bok = control<QPushButton>(&janela, "Bok");
    const long picoAntes = picoKb();
    const Modo local = mede(amb, amb.server.port(), bok);
    const Modo remoto = mede(amb, atraso->port(), bok);
    QMetaObject::invokeMethod(
        &naLinha, [&] { atraso.reset(); }, Qt::BlockingQueuedConnection);
    linha.quit();
    linha.wait();

    std::printf(
        "authorizations report, %d rows with user names, %d pages into PDF (%lld KiB); medians of 3\n",
        linhas, paginas, QFileInfo(pdf).size() / 1024);
    std::printf("%-26s %12s %14s %16s %8s\n", "", "round trips", "report ms", "queries alone ms", "ratio");
    for (const auto &[nome, m] : {std::pair{"loopback", local}, {"40 ms round trip", remoto}})
        std::printf("%-26s %12d %14.1f %16.1f %7.2fx\n", nome, m.idasEVoltas, m.relatorioMs, m.consultasMs,
                    m.relatorioMs / m.consultasMs);
    std::printf("name queries sent by the report: %d (one for the period)\n", janela.consultasDeNome());
    std::printf("goals: round trips <= 1 + pages (%d); 40 ms round trip / loopback <= 1.5\n", 1 + paginas);
    std::printf("40 ms / loopback: %.2f\n", remoto.relatorioMs / local.relatorioMs);
    std::printf("peak memory (max RSS): %ld KiB before the runs, %ld KiB after\n", picoAntes, picoKb());
    return 0;
}
