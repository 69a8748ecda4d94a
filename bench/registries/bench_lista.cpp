// "Profissionais" with a large list, as the operator meets it: from the click on the main window's button to
// the grid painted with rows, next to the server's whole reply to the same query (the request sent and every
// byte of the reply read, nothing decoded), in the same process against the stand-in data server.
//   bench_lista [rows] [runs]   (default 50000 rows, 5 runs; medians)
// It also prints the client thread's CPU time from the click to the painted rows, next to its CPU time for
// reading the reply alone: the client's own work, which waiting for a core does not inflate.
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
#include <ctime>

namespace {

// This thread's CPU time in milliseconds: what the client itself spends, whatever else the machine runs.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

// Time from the clock's start to the end of the grid's first paint with rows, once control is back in the
// event loop (the paint flushed to the screen).
class FirstPaint : public QObject
{
public:
    FirstPaint(QTableView *grid, const QElapsedTimer &clock) : m_grid(grid), m_clock(clock)
    {
        grid->viewport()->installEventFilter(this);
    }
    double ms = -1;
    double cpuAtRows = -1;
    double loadingMs = -1; // "Carregando..." on screen, the window at its size

    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && ms < 0) {
            if (m_grid->model()->rowCount() > 0) {
                QTimer::singleShot(0, this, [this] {
                    if (ms < 0) {
                        ms = double(m_clock.nsecsElapsed()) / 1e6;
                        cpuAtRows = cpuMs();
                    }
                });
            } else if (loadingMs < 0) {
                loadingMs = double(m_clock.nsecsElapsed()) / 1e6;
            }
        }
        return QObject::eventFilter(object, event);
    }

private:
    QTableView *m_grid;
    const QElapsedTimer &m_clock;
};

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? QByteArray(argv[1]).toInt() : 50000;
    const int runs = argc > 2 ? std::max(1, QByteArray(argv[2]).toInt()) : 5;
    if (qEnvironmentVariableIsEmpty("RZ_BIN_DIR"))
        qputenv("RZ_BIN_DIR", QCoreApplication::applicationDirPath().toUtf8());

    ClientEnvironment env;
    if (!env.start())
        return 1;
    loginState().CodEmpresa = QStringLiteral("12");
    loginState().NomeEmpresa = QStringLiteral("CLINICA SAO LUCAS");
    loginState().AcessosUsuario = QString(120, QLatin1Char('X'));
    ClientEnvironment::command(
        QStringLiteral("insert into CS_MEDICOS (LOJA, CD_MEDICO, NM_MEDICO, CRM) "
                       "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                       "select '12', 1000 + i, printf('PROFISSIONAL %06d DA SILVA', i), "
                       "printf('CRM-PR %05d', i) from n")
            .arg(rows));

    const QString sql = TFCadProfissionais::registry().listSql(loginState().CodEmpresa, QString());
    QString text = sql;
    text.replace(QLatin1Char('%'), QLatin1Char('@'));
    const QByteArray target =
        methodPath(tsmMethod(TsmMethod::Pesquisar).text()) + encodeUrlSegment(text) + '/';
    // The server's whole reply: the same request on the client's connection, the bytes read and dropped.
    QList<double> replyCpu;
    auto reply = [&] {
        QElapsedTimer t;
        const double cpu = cpuMs();
        t.start();
        const HttpResponse r = env.module->Conexao.execute("GET", target, "application/JSON", nullptr);
        if (r.status != 200)
            std::fprintf(stderr, "bench_lista: HTTP %d\n", r.status);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        replyCpu.append(cpuMs() - cpu);
        return ms;
    };

    TFMenu menu;
    FMenu = &menu;
    control<QTimer>(&menu, "Timer1")->stop();
    menu.resize(1280, 800);
    menu.show();
    if (!QTest::qWaitForWindowExposed(&menu))
        return 1;
    menu.AplicaAcessos();
    auto *button = control<QToolButton>(&menu, "bProfissionais");
    auto *area = control<QMdiArea>(&menu, "Image1");

    QList<double> replies;
    QList<double> clicks;
    QList<double> loading;
    QList<double> clickCpu;
    int gridRows = 0;
    reply(); // warm-up: the server's caches, the connection
    for (int i = 0; i <= runs; ++i) {
        replies.append(reply());
        QElapsedTimer clock;
        const double cpuAtClick = cpuMs();
        clock.start();
        std::unique_ptr<FirstPaint> paint;
        // The window is made by the click; watch its grid as soon as it exists.
        QMetaObject::Connection made =
            QObject::connect(area, &QMdiArea::subWindowActivated, [&](QMdiSubWindow *child) {
                if (!paint && child && child->widget())
                    paint = std::make_unique<FirstPaint>(
                        child->widget()->findChild<QTableView *>(QStringLiteral("DBGrid1")), clock);
            });
        button->click();
        while (!paint || paint->ms < 0) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            if (clock.elapsed() > 60000) {
                std::fprintf(stderr, "bench_lista: the rows were never painted\n");
                return 1;
            }
        }
        QObject::disconnect(made);
        QMdiSubWindow *child = area->activeSubWindow();
        gridRows = child->widget()->findChild<QTableView *>()->model()->rowCount();
        if (i > 0) { // the first run warms the client's code and fonts
            clicks.append(paint->ms);
            loading.append(paint->loadingMs);
            clickCpu.append(paint->cpuAtRows - cpuAtClick);
        }
        paint.reset();
        child->close();
        QApplication::processEvents();
    }
    replies.removeFirst();
    replyCpu.remove(0, 2); // the warm-up and the first run
    const double r = median(replies);
    const double c = median(clicks);
    std::printf("\"Profissionais\" with %d rows in the grid, medians of %d runs\n", gridRows, runs);
    std::printf("  server's whole reply to the list's query:   %8.1f ms\n", r);
    std::printf("  click to the window at its size, \"Carregando...\": %8.1f ms\n", median(loading));
    std::printf("  click to the grid painted with rows:         %8.1f ms\n", c);
    std::printf(
        "  the client's CPU time, click to rows painted: %8.1f ms (reading the reply alone: %.1f ms)\n",
        median(clickCpu), median(replyCpu));
    std::printf("click to rows / server's reply: %.2f (goal <= 1.15)\n", c / r);
    FMenu = nullptr;
    return 0;
}
