#include "client/app/LoginState.h"
#include "client/app/Services.h"
#include "client/reports/ReportJob.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

// The report job without widgets: two jobs in one process keep their own settings, header texts, origin,
// body line and printer.
class TestReportJob : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void twoJobsKeepTheirOwnState();
};

namespace {

struct FixedDay : Services
{
    QDate today() override { return QDate(2026, 12, 17); }
} fixedDay;

// A job on its own Relatorios.ini holding ini, loaded and configured for the authorizations report's
// section, its finished pages kept.
struct Job
{
    QTemporaryDir dir;
    std::unique_ptr<ReportJob> job;
    QStringList pages;

    Job(const QByteArray &ini, const QString &title, const QString &columnTitles, int rule)
    {
        const QString file = dir.filePath(QStringLiteral("Relatorios.ini"));
        QFile f(file);
        if (f.open(QIODevice::WriteOnly))
            f.write(ini);
        f.close();
        job = std::make_unique<ReportJob>(file);
        job->RDP().setOutput([this](const TextJob &t, bool, const QString &) { pages.append(t.asText()); });
        job->LoadRel(QStringLiteral("REL_AUTORIZACOES"), 96, QStringLiteral("S12cpp"));
        job->Configura(title, QStringLiteral("Periodo: 01/12/2026 a 17/12/2026"), columnTitles, rule,
                       QString());
    }
    // One body line, and a new page when the page is full, as the report does.
    void line(const QString &text)
    {
        job->ImprimeTexto(job->LinhaAtual(), 1, text);
        job->advanceLine();
        if (job->LinhaAtual() > job->RDP().TamanhoQteLinhas - 3)
            job->RDP().Novapagina();
    }
};

const QByteArray kSettingsA("[REL_AUTORIZACOES]\r\nLIN=20\r\nLIN_INI=2\r\nCOL_INI=3\r\n");
const QByteArray kSettingsB("[REL_AUTORIZACOES]\r\nLIN=30\r\nCOL=60\r\nRODAPE=N\xE3o\r\n");

// The lines of job a and job b, each with its own texts: run one after the other (interleaved false) or
// line by line in turn.
QStringList run(bool interleaved)
{
    Job a(kSettingsA, QStringLiteral("RELATORIO A"), QStringLiteral("COLUNAS A"), 40);
    Job b(kSettingsB, QStringLiteral("RELATORIO B"), QString(), 20);
    const auto open = [](Job &j) { j.job->RDP().Abrir(); };
    const auto lines = [](Job &j, const QString &prefix, int from, int to) {
        for (int i = from; i < to; ++i)
            j.line(QStringLiteral("%1 %2").arg(prefix).arg(i));
    };
    const auto close = [](Job &j) {
        j.job->advanceLine();
        j.job->ImprimeTexto(j.job->LinhaAtual(), 1, QStringLiteral("TOTAL"));
        j.job->RDP().Fechar();
    };
    if (interleaved) {
        open(a);
        open(b);
        for (int i = 0; i < 40; ++i) {
            lines(a, QStringLiteral("a"), i, i + 1);
            lines(b, QStringLiteral("b"), i, i + 1);
        }
        close(b);
        close(a);
    } else {
        open(a);
        lines(a, QStringLiteral("a"), 0, 40);
        close(a);
        open(b);
        lines(b, QStringLiteral("b"), 0, 40);
        close(b);
    }
    return a.pages + b.pages;
}

} // namespace

void TestReportJob::initTestCase()
{
    installServices(&fixedDay);
    loginState().NomeEmpresa = QStringLiteral("CLINICA SAO LUCAS");
}

// Two jobs whose pages are turned in turn print what each prints alone: header texts, offsets, rule, page
// size, footer setting and the next body line belong to each job.
void TestReportJob::twoJobsKeepTheirOwnState()
{
    const QStringList alone = run(false);
    QCOMPARE(alone.size(), 2);
    QVERIFY(alone.at(0).contains(QStringLiteral("\n   RELATORIO A")));
    QVERIFY(alone.at(0).contains(QStringLiteral("<<< pagina 4 >>>")));
    QVERIFY(alone.at(1).contains(QStringLiteral("\nRELATORIO B")));
    QVERIFY(alone.at(1).contains(QStringLiteral("<<< pagina 2 >>>")));
    const QStringList inTurn = run(true);
    QCOMPARE(inTurn.size(), 2);
    QCOMPARE(inTurn.at(0), alone.at(0));
    QCOMPARE(inTurn.at(1), alone.at(1));
}

QTEST_GUILESS_MAIN(TestReportJob)
#include "tst_reportjob.moc"
