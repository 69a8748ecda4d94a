// A login and an authorization as the client makes them, against the stand-in data server behind a proxy that
// gives the loopback link a wide-area round trip. Prints calls, connections opened and total time with one
// connection per call (Connection: close) and with the kept connection.
//
//   bench_login [--rtt MS] [--runs N] [--server PATH]

#include "Consultas.h"
#include "Services.h"
#include "UAcesso.h"
#include "UAutorizaoProced.h"
#include "UCM.h"

#include <EstadoLogin.h>
#include <MemTable.h>
#include <Mensagem.h>

#include <QAtomicInt>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <functional>
#include <stdexcept>

namespace {

// Between the client and the server on loopback: every byte takes half the round trip to cross in either
// direction, and a new connection carries data only a round trip after it was opened, as after a TCP
// handshake. Runs on its own thread so that the client's work does not hold the delays back.
class DelayProxy : public QObject
{
public:
    DelayProxy(quint16 upstreamPort, int rttMs) : m_upstreamPort(upstreamPort), m_oneWay(qint64(rttMs) * 500)
    {}

    quint16 listen()
    {
        m_server = new QTcpServer(this);
        if (!m_server->listen(QHostAddress::LocalHost, 0))
            return 0;
        connect(m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *client = m_server->nextPendingConnection())
                accept(client);
        });
        return m_server->serverPort();
    }

    void stop()
    {
        delete m_server;
        m_server = nullptr;
        qDeleteAll(findChildren<QTcpSocket *>(Qt::FindDirectChildrenOnly));
    }

    int connections() const { return m_connections.loadRelaxed(); }

private:
    // Bytes on their way in one direction, each chunk due at its time.
    struct Lane
    {
        QTcpSocket *to = nullptr;
        std::deque<std::pair<qint64, QByteArray>> chunks; // due time (µs on m_clock), bytes; empty: close
        QTimer *timer = nullptr;
    };

    void accept(QTcpSocket *client)
    {
        m_connections.fetchAndAddRelaxed(1);
        client->setParent(this);
        auto *upstream = new QTcpSocket(this);
        upstream->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        upstream->connectToHost(QHostAddress::LocalHost, m_upstreamPort);
        auto *up = new Lane{upstream, {}, new QTimer(upstream)};
        auto *down = new Lane{client, {}, new QTimer(client)};
        const qint64 handshakeDone = now() + 2 * m_oneWay;
        connect(upstream, &QObject::destroyed, this, [up] { delete up; });
        connect(client, &QObject::destroyed, this, [down] { delete down; });
        wire(client, up, handshakeDone);
        wire(upstream, down, 0);
    }

    // Data read from `from` travels the lane; a close follows the data.
    void wire(QTcpSocket *from, Lane *lane, qint64 notBefore)
    {
        lane->timer->setSingleShot(true);
        lane->timer->setTimerType(Qt::PreciseTimer);
        connect(lane->timer, &QTimer::timeout, lane->to, [this, lane] { deliver(lane); });
        auto queue = [this, lane, notBefore](const QByteArray &bytes) {
            lane->chunks.emplace_back(std::max(now(), notBefore) + m_oneWay, bytes);
            if (!lane->timer->isActive())
                arm(lane);
        };
        connect(from, &QTcpSocket::readyRead, lane->to, [from, queue] { queue(from->readAll()); });
        connect(from, &QTcpSocket::disconnected, lane->to, [from, queue] {
            const QByteArray rest = from->readAll();
            if (!rest.isEmpty())
                queue(rest);
            queue(QByteArray());
        });
    }

    void deliver(Lane *lane)
    {
        // Timers count whole milliseconds: a chunk due within half of one goes now.
        while (!lane->chunks.empty() && lane->chunks.front().first <= now() + 500) {
            const QByteArray bytes = std::move(lane->chunks.front().second);
            lane->chunks.pop_front();
            if (bytes.isEmpty()) {
                lane->to->disconnectFromHost();
                return;
            }
            lane->to->write(bytes);
        }
        if (!lane->chunks.empty())
            arm(lane);
    }

    void arm(Lane *lane)
    {
        lane->timer->start(int(std::max<qint64>(0, lane->chunks.front().first - now()) / 1000));
    }

    qint64 now() const { return m_clock.nsecsElapsed() / 1000; }

    quint16 m_upstreamPort;
    qint64 m_oneWay; // µs
    QTcpServer *m_server = nullptr;
    QElapsedTimer m_clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    QAtomicInt m_connections;
};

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
    MemTable operador;
    ExecutaConsulta(TFAcesso::sqlOperador(7), operador);
    ++calls;
    check(!operador.eof(), "operator");
    const QStringList companies = operador.asString(QStringLiteral("FORNECEDORES")).split(QLatin1Char(','));
    for (const QString &code : companies) {
        MemTable names;
        ExecutaConsulta(TFAcesso::sqlNomeEmpresa(code.trimmed()), names);
        ++calls;
    }
    // "OK": the server date, the operator again, the company.
    CarregaDataServidor();
    ++calls;
    ExecutaConsulta(TFAcesso::sqlOperador(7), operador);
    ++calls;
    MemTable empresa;
    ExecutaConsulta(TFAcesso::sqlEmpresa(company), empresa);
    ++calls;
    check(empresa.asString(QStringLiteral("STATUS")) == QLatin1String("1"), "company");

    // Authorization window: supplier step, card step with the card check, the authorization.
    MemTable t;
    ExecutaConsulta(TFAutorizacaoSP::sqlFornecedor(company), t);
    ++calls;
    ExecutaConsulta(TFAutorizacaoSP::sqlMedicos(company), t);
    ++calls;
    ExecutaConsulta(TFAutorizacaoSP::sqlProcedimentos(company), t);
    ++calls;
    const QString card = QStringLiteral("6360199110001238");
    ExecutaConsulta(
        TFAutorizacaoSP::sqlTitular(card.mid(6, 2), card.mid(9, 6), card.mid(8, 1), card.mid(15, 1)), t);
    ++calls;
    check(!t.eof(), "card");
    check(SMClientDoModulo()->Exec_Autoriza_Solavi(company, QStringLiteral("7"), card, QStringLiteral("-88"),
                                                   QStringLiteral("1"), QString()) == QLatin1String("00"),
          "card check");
    ++calls;
    const QString message =
        TFAutorizacaoSP::MontaMensagem(QStringLiteral("00000001"), QStringLiteral("00000001"), QString(),
                                       t.asString(QStringLiteral("CEL_PESSOAL")));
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

Run measure(quint16 port, bool keepAlive, const DelayProxy &proxy)
{
    TClientModule1 module;
    module.defineServidor(QStringLiteral("127.0.0.1"), port);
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
    QProcess server;
    server.start(options.value(QStringLiteral("server")),
                 {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--db"),
                  dir.filePath(QStringLiteral("bench.sqlite"))});
    quint16 serverPort = 0;
    QByteArray out;
    const QDeadlineTimer deadline(30000);
    while (!serverPort && !deadline.hasExpired() && server.waitForReadyRead(int(deadline.remainingTime()))) {
        out += server.readAllStandardOutput();
        const qsizetype at = out.indexOf("listening on ");
        if (at >= 0 && out.indexOf('\n', at) > at)
            serverPort = quint16(out.mid(at + 13, out.indexOf('\n', at) - at - 13).trimmed().toUInt());
    }
    if (!serverPort) {
        std::fprintf(stderr, "bench_login: the server did not start: %s\n",
                     server.readAllStandardError().constData());
        return 1;
    }

    QThread thread;
    DelayProxy proxy(serverPort, rtt);
    proxy.moveToThread(&thread);
    thread.start();
    quint16 port = 0;
    QMetaObject::invokeMethod(
        &proxy, [&] { port = proxy.listen(); }, Qt::BlockingQueuedConnection);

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

    QMetaObject::invokeMethod(
        &proxy, [&] { proxy.stop(); }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
    server.terminate();
    server.waitForFinished(10000);
    return status;
}
