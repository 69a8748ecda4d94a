// "Profissionais" with a large list, as the operator meets it: from the click on the main window's button to
// the grid painted with rows, next to the server's whole reply to the same query (the request sent and every
// byte of the reply read, nothing decoded), in the same process against the stand-in data server.
//   bench_lista [rows] [runs]   (default 50000 rows, 5 runs; medians)
#include "client/app/LoginState.h"
#include "client/registries/UCadProfissionais.h"
#include "client/serverlink/UCC.h"
#include "client/shell/UMenu.h"
#include "tests/support/ClientEnvironment.h"
#include "tests/support/Controls.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdio>

namespace {

double mediana(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

// Time from the clock's start to the end of the grid's first paint with rows, once control is back in the
// event loop (the paint flushed to the screen).
class PrimeiraPintura : public QObject
{
public:
    PrimeiraPintura(QTableView *grade, const QElapsedTimer &relogio) : m_grade(grade), m_relogio(relogio)
    {
        grade->viewport()->installEventFilter(this);
    }
    double ms = -1;
    double carregandoMs = -1; // "Carregando..." on screen, the window at its size

    bool eventFilter(QObject *objeto, QEvent *evento) override
    {
        if (evento->type() == QEvent::Paint && ms < 0) {
            if (m_grade->model()->rowCount() > 0) {
                QTimer::singleShot(0, this, [this] {
                    if (ms < 0)
                        ms = double(m_relogio.nsecsElapsed()) / 1e6;
                });
            } else if (carregandoMs < 0) {
                carregandoMs = double(m_relogio.nsecsElapsed()) / 1e6;
            }
        }
        return QObject::eventFilter(objeto, evento);
    }

private:
    QTableView *m_grade;
    const QElapsedTimer &m_relogio;
};

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int linhas = argc > 1 ? QByteArray(argv[1]).toInt() : 50000;
    const int rodadas = argc > 2 ? std::max(1, QByteArray(argv[2]).toInt()) : 5;
    if (qEnvironmentVariableIsEmpty("RZ_BIN_DIR"))
        qputenv("RZ_BIN_DIR", QCoreApplication::applicationDirPath().toUtf8());

    ClientEnvironment amb;
    if (!amb.start())
        return 1;
    loginState().CodEmpresa = QStringLiteral("12");
    loginState().NomeEmpresa = QStringLiteral("CLINICA SAO LUCAS");
    loginState().AcessosUsuario = QString(120, QLatin1Char('X'));
    ClientEnvironment::command(
        QStringLiteral("insert into CS_MEDICOS (LOJA, CD_MEDICO, NM_MEDICO, CRM) "
                       "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                       "select '12', 1000 + i, printf('PROFISSIONAL %06d DA SILVA', i), "
                       "printf('CRM-PR %05d', i) from n")
            .arg(linhas));

    const QString sql = TFCadProfissionais::sqlLista(loginState().CodEmpresa, QString());
    QString texto = sql;
    texto.replace(QLatin1Char('%'), QLatin1Char('@'));
    const QByteArray alvo =
        methodPath(tsmMethod(TsmMethod::Pesquisar).text()) + encodeUrlSegment(texto) + '/';
    // The server's whole reply: the same request on the client's connection, the bytes read and dropped.
    auto resposta = [&] {
        QElapsedTimer t;
        t.start();
        const HttpResponse r = amb.module->Conexao.execute("GET", alvo, "application/JSON", nullptr);
        if (r.status != 200)
            std::fprintf(stderr, "bench_lista: HTTP %d\n", r.status);
        return double(t.nsecsElapsed()) / 1e6;
    };

    TFMenu menu;
    FMenu = &menu;
    control<QTimer>(&menu, "Timer1")->stop();
    menu.resize(1280, 800);
    menu.show();
    if (!QTest::qWaitForWindowExposed(&menu))
        return 1;
    menu.AplicaAcessos();
    auto *botao = control<QToolButton>(&menu, "bProfissionais");
    auto *area = control<QMdiArea>(&menu, "Image1");

    QList<double> respostas;
    QList<double> cliques;
    QList<double> carregando;
    int linhasNaGrade = 0;
    resposta(); // warm-up: the server's caches, the connection
    for (int i = 0; i <= rodadas; ++i) {
        respostas.append(resposta());
        QElapsedTimer relogio;
        relogio.start();
        std::unique_ptr<PrimeiraPintura> pintura;
        // The window is made by the click; watch its grid as soon as it exists.
        QMetaObject::Connection feita =
            QObject::connect(area, &QMdiArea::subWindowActivated, [&](QMdiSubWindow *filha) {
                if (!pintura && filha && filha->widget())
                    pintura = std::make_unique<PrimeiraPintura>(
                        filha->widget()->findChild<QTableView *>(QStringLiteral("DBGrid1")), relogio);
            });
        botao->click();
        while (!pintura || pintura->ms < 0) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            if (relogio.elapsed() > 60000) {
                std::fprintf(stderr, "bench_lista: the rows were never painted\n");
                return 1;
            }
        }
        QObject::disconnect(feita);
        QMdiSubWindow *filha = area->activeSubWindow();
        linhasNaGrade = filha->widget()->findChild<QTableView *>()->model()->rowCount();
        if (i > 0) { // the first run warms the client's code and fonts
            cliques.append(pintura->ms);
            carregando.append(pintura->carregandoMs);
        }
        pintura.reset();
        filha->close();
        QApplication::processEvents();
    }
    respostas.removeFirst();
    const double r = mediana(respostas);
    const double c = mediana(cliques);
    std::printf("\"Profissionais\" with %d rows in the grid, medians of %d runs\n", linhasNaGrade, rodadas);
    std::printf("  server's whole reply to the list's query:   %8.1f ms\n", r);
    std::printf("  click to the window at its size, \"Carregando...\": %8.1f ms\n", mediana(carregando));
    std::printf("  click to the grid painted with rows:         %8.1f ms\n", c);
    std::printf("click to rows / server's reply: %.2f (goal <= 1.15)\n", c / r);
    FMenu = nullptr;
    return 0;
}
