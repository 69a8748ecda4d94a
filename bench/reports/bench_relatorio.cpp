// The authorizations report into PDF against the stand-in server, next to the time of its queries alone.
//   bench_relatorio [rows]   (default 10000)
#include "ClientEnvironment.h"
#include "Controls.h"
#include "LoginState.h"
#include "PageDrawing.h"
#include "Queries.h"
#include "UConfiguraRDP.h"
#include "uRelAutorizacoes.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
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

// What the report sends: the period's query, then one name lookup per card.
double soConsultas(int &consultas)
{
    QElapsedTimer t;
    t.start();
    MemTable a;
    MemTable b;
    ExecutaConsulta(TFrelAutorizacoes::sqlAutorizacoes(QStringLiteral("12"), inicio, fim), a);
    QSet<QString> vistos;
    consultas = 1;
    for (; !a.eof(); a.next()) {
        const QString franquia = a.asString(QStringLiteral("C_FRANQUIA"));
        const QString codigo = a.asString(QStringLiteral("C_CODIGO"));
        const QString via = a.asString(QStringLiteral("CARTAO")).left(1);
        const qint32 dep = a.asInteger(QStringLiteral("CD_DEPENDENTE"));
        const QString chave = QStringLiteral("%1|%2|%3|%4").arg(franquia, codigo, via).arg(dep);
        if (vistos.contains(chave))
            continue;
        vistos.insert(chave);
        ++consultas;
        ExecutaConsulta(dep <= 0 ? TFrelAutorizacoes::sqlTitular(franquia, codigo, via)
                                 : TFrelAutorizacoes::sqlDependente(dep, franquia, codigo),
                        b);
        if (!b.eof())
            b.asString(QStringLiteral("NOME"));
    }
    return t.nsecsElapsed() / 1e6;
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
    if (!amb.inicia())
        return 1;
    loginState().CodEmpresa = QStringLiteral("12");
    loginState().NomeEmpresa = QStringLiteral("CLINICA SAO LUCAS");
    loginState().PrefixoCartao = QStringLiteral("636019");
    // March 2021: holders and dependents over 2,000 cards, the demo family's among them.
    ClientEnvironment::comando(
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
    controle<QLineEdit>(&janela, "EdataI")->setText(shortDate(inicio));
    controle<QLineEdit>(&janela, "EdataF")->setText(shortDate(fim));
    controle<QCheckBox>(&janela, "CheckBox1")->setChecked(true);

    QList<double> consultasMs;
    QList<double> relatorioMs;
    int consultas = 0;
    soConsultas(consultas); // warm-up: server caches, fonts
    const long picoAntes = picoKb();
    for (int i = 0; i < 3; ++i) {
        consultasMs.append(soConsultas(consultas));
        QElapsedTimer t;
        t.start();
        controle<QPushButton>(&janela, "Bok")->click();
        relatorioMs.append(t.nsecsElapsed() / 1e6);
    }
    const double q = mediana(consultasMs);
    const double r = mediana(relatorioMs);
    std::printf("authorizations report, %d rows with user names, %d pages into PDF (%lld KiB)\n", linhas,
                paginas, QFileInfo(pdf).size() / 1024);
    std::printf("  queries alone (%d: the period + one lookup per card): %9.1f ms\n", consultas, q);
    std::printf("  report into PDF:                                    %9.1f ms\n", r);
    std::printf("  ratio: %.2fx (goal <= 2x)\n", r / q);
    std::printf("  name lookups sent by the report: %d (one per card; %d rows)\n", janela.consultasDeNome(),
                linhas);
    std::printf("  peak memory (max RSS): %ld KiB before the runs, %ld KiB after\n", picoAntes, picoKb());
    return 0;
}
