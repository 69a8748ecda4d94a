// "Profissionais" with a large list, as the operator meets it: from the click on the main window's button to
// the grid painted with rows, next to the server's whole reply to the same query (the request sent and every
// byte of the reply read, nothing decoded), in the same process against the stand-in data server.
//   bench_list [rows] [runs] [--reply NAME]...   (default 50000 rows, 5 runs; medians)
// First the stand-in's own rows (SQLite, rows of CS_MEDICOS), then each generated reply (clinics, every-kind,
// authorizations; --reply picks some, --reply none only the database): a second stand-in answers the list's
// query with the generated body, whose columns CODIGO, NOME and CARTAO are named CD_MEDICO, NM_MEDICO and
// CRM, so that the grid shows four of its columns while the client decodes all of them. It also prints the
// client thread's CPU time from the click to the painted rows, next to its CPU time for reading the reply
// alone: the client's own work, which waiting for a core does not inflate.
#include "bench/BenchSupport.h"
#include "bench/ReplyGenerator.h"
#include "client/app/LoginState.h"
#include "client/registries/UCadProfissionais.h"
#include "client/serverlink/UCC.h"
#include "client/shell/UMenu.h"
#include "tests/support/ClientEnvironment.h"
#include "tests/support/Controls.h"
#include "tests/support/MainWindowFixture.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSaveFile>
#include <QTableView>
#include <QTemporaryDir>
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

// Clicks "Profissionais" runs + 1 times (the first warms the client's code and fonts) against the server the
// client's data module is pointed at, and prints the medians under title; goal: the ratio's goal is printed
// (the database's rows: a canned reply costs its server next to nothing, which makes the ratio a different
// one).
bool measure(ClientEnvironment &env, TFMenu &menu, const QString &title, int runs, bool goal)
{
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
            std::fprintf(stderr, "bench_list: HTTP %d\n", r.status);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        replyCpu.append(cpuMs() - cpu);
        return ms;
    };

    auto *button = control<QToolButton>(&menu, "bProfissionais");
    auto *area = control<QMdiArea>(&menu, "Image1");

    QList<double> replies;
    QList<double> clicks;
    QList<double> loading;
    QList<double> clickCpu;
    int gridRows = 0;
    int tableColumns = 0;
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
                std::fprintf(stderr, "bench_list: the rows were never painted\n");
                return false;
            }
        }
        QObject::disconnect(made);
        QMdiSubWindow *child = area->activeSubWindow();
        gridRows = child->widget()->findChild<QTableView *>()->model()->rowCount();
        if (auto *form = qobject_cast<TFCadPadrao *>(child->widget()))
            tableColumns = form->fdCad.columnCount();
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
    std::printf("\"Profissionais\", %s: %d rows in the grid (%d columns read), medians of %d runs\n",
                qPrintable(title), gridRows, tableColumns, runs);
    std::printf("  server's whole reply to the list's query:   %8.1f ms\n", r);
    std::printf("  click to the window at its size, \"Carregando...\": %8.1f ms\n", median(loading));
    std::printf("  click to the grid painted with rows:         %8.1f ms\n", c);
    std::printf(
        "  the client's CPU time, click to rows painted: %8.1f ms (reading the reply alone: %.1f ms)\n",
        median(clickCpu), median(replyCpu));
    std::printf("click to rows / server's reply: %.2f%s\n", c / r, goal ? " (goal <= 1.15)" : "");
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    preferOffscreen();
    QApplication app(argc, argv);
    QList<QByteArray> numbers;
    QList<replygen::Shape> shapes(std::begin(replygen::kShapes), std::end(replygen::kShapes));
    bool shapesNamed = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--reply" && i + 1 < argc) {
            const QByteArray name(argv[++i]);
            if (!shapesNamed)
                shapes.clear();
            shapesNamed = true;
            if (name == "none")
                continue;
            const std::optional<replygen::Shape> shape = replygen::shapeByName(name);
            if (!shape) {
                std::fprintf(stderr, "bench_list: no reply %s (clinics, every-kind, authorizations, none)\n",
                             name.constData());
                return 2;
            }
            shapes.append(*shape);
        } else {
            numbers.append(a);
        }
    }
    const int rows = !numbers.isEmpty() ? numbers.at(0).toInt() : 50000;
    const int runs = numbers.size() > 1 ? std::max(1, numbers.at(1).toInt()) : 5;

    ClientEnvironment env;
    if (!startClinic(env))
        return 1;
    loginState().AcessosUsuario = QString(120, QLatin1Char('X'));
    ClientEnvironment::command(
        QStringLiteral("insert into CS_MEDICOS (LOJA, CD_MEDICO, NM_MEDICO, CRM) "
                       "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                       "select '12', 1000 + i, printf('PROFISSIONAL %06d DA SILVA', i), "
                       "printf('CRM-PR %05d', i) from n")
            .arg(rows));

    MainWindowFixture mainWindow(MainWindowFixture::Role::ProgramWindow, QSize(1280, 800));
    TFMenu &menu = mainWindow.window;
    if (!mainWindow.showExposed())
        return 1;
    menu.AplicaAcessos();

    bool ok = measure(env, menu, QStringLiteral("the stand-in's rows"), runs, true);
    // Each generated reply from a stand-in of its own, the list's query answered with the reply's bytes.
    const QString sql = TFCadProfissionais::registry().listSql(loginState().CodEmpresa, QString());
    const replygen::Renames renames{{QStringLiteral("CODIGO"), QStringLiteral("CD_MEDICO")},
                                    {QStringLiteral("NOME"), QStringLiteral("NM_MEDICO")},
                                    {QStringLiteral("CARTAO"), QStringLiteral("CRM")}};
    QTemporaryDir dir;
    for (const replygen::Shape shape : shapes) {
        if (!ok)
            break;
        const replygen::Reply generated =
            replygen::make(shape, replygen::benchmarkRows(shape), 1, replygen::ListForm::Marshalled, renames);
        const QString file = dir.filePath(QString::fromLatin1(replygen::shapeName(shape)) + ".json");
        QSaveFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(generated.body) != generated.body.size() ||
            !out.commit()) {
            std::fprintf(stderr, "bench_list: cannot write %s\n", qPrintable(file));
            return 1;
        }
        TestServer canned;
        QString error;
        if (!canned.start(TestServer::Backend::Sqlite, error,
                          {QStringLiteral("--canned-reply"), file, QStringLiteral("--canned-query"), sql})) {
            std::fprintf(stderr, "bench_list: stand-in: %s\n", qPrintable(error));
            return 1;
        }
        env.module->setServer(QStringLiteral("127.0.0.1"), canned.port());
        ok = measure(env, menu,
                     QStringLiteral("generated reply %1 (%2 columns, body %3 MB)")
                         .arg(QLatin1String(replygen::shapeName(shape)))
                         .arg(generated.columns)
                         .arg(double(generated.body.size()) / 1e6, 0, 'f', 1),
                     runs, false);
        env.module->setServer(QStringLiteral("127.0.0.1"), env.server.port());
    }
    return ok ? 0 : 1;
}
