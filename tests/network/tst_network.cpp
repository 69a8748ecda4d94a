#include "client/serverlink/RestConnection.h"
#include "client/serverlink/UCC.h"
#include "wireformat/DataSetList.h"
#include "wireformat/ServerError.h"

#include <QElapsedTimer>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QTest>
#include <QThread>

#include <atomic>
#include <csignal>
#include <memory>
#include <vector>

// The network of scripts/network (nginx with TLS in front of two data servers on one PostgreSQL database),
// called over https by several clients at once through the client's own server link. Runs under
// `scripts/network --run`, which sets RZ_REDE_*; skipped elsewhere.
class TestNetwork : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void concurrentBurst();
    void serverDiesMidBurst();

private:
    struct Call
    {
        QString phone; // 11 digits, unique per call: finds its row
        QString reply; // the reply, or the error's text
        bool authorized = false;
        int number = 0;
        qint64 startMs = 0; // since the burst began
    };
    // clients threads, each with its own connection, making callsPerClient authorizations one after another;
    // onReached(n) runs once when n calls have been answered.
    QList<Call> burst(int tag, int clients, int callsPerClient, int reached = -1,
                      const std::function<void()> &onReached = {});
    std::unique_ptr<TDSRestConnection> connection() const;
    // AUTORIZACOES rows of the calls: phone -> numbers found.
    QMap<QString, QList<int>> rowsOf(int tag);

    QString m_host;
    quint16 m_port = 0;
    QString m_ca;
    QList<qint64> m_servers;
};

namespace {
constexpr int kClients = 8, kCalls = 50;
// Card 6360 1991 1000 1238 of supplier 12, procedure 00000001 by professional 1, for the phone given.
QString message(const QString &phone)
{
    return QString(15, QLatin1Char(' ')) + QStringLiteral("|00000001|00000001|00000000|") + phone;
}
} // namespace

void TestNetwork::initTestCase()
{
    m_host = qEnvironmentVariable("RZ_REDE_HOST");
    if (m_host.isEmpty())
        QSKIP("runs on the network of scripts/network: scripts/network --run build/bin/tst_network");
    m_port = static_cast<quint16>(qEnvironmentVariableIntValue("RZ_REDE_PORTA"));
    m_ca = qEnvironmentVariable("RZ_REDE_CA");
    for (const QString &p :
         qEnvironmentVariable("RZ_REDE_SERVIDORES").split(QLatin1Char(' '), Qt::SkipEmptyParts))
        m_servers << p.toLongLong();
    QCOMPARE(m_servers.size(), 2);
}

std::unique_ptr<TDSRestConnection> TestNetwork::connection() const
{
    auto c = std::make_unique<TDSRestConnection>();
    c->Protocol = QStringLiteral("https");
    c->Host = m_host;
    c->Port = m_port;
    c->CaFile = m_ca;
    c->ConnectTimeout = 10000;
    c->ReadTimeout = 60000;
    return c;
}

QList<TestNetwork::Call> TestNetwork::burst(int tag, int clients, int callsPerClient, int reached,
                                            const std::function<void()> &onReached)
{
    QList<Call> calls(clients * callsPerClient);
    std::atomic<int> answered{0};
    QElapsedTimer timer;
    timer.start();
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < clients; ++t) {
        threads.emplace_back(QThread::create([&, t] {
            const std::unique_ptr<TDSRestConnection> c = connection();
            TSMClient proxy(c.get(), true);
            for (int i = 0; i < callsPerClient; ++i) {
                Call &call = calls[t * callsPerClient + i];
                call.phone = QStringLiteral("5%1%2%3").arg(tag).arg(t).arg(i, 8, 10, QLatin1Char('0'));
                call.startMs = timer.elapsed();
                try {
                    call.reply = proxy.Exec_Autoriza_Solavi(
                        QStringLiteral("12"), QStringLiteral("7"), QStringLiteral("6360199110001238"),
                        QStringLiteral("0"), QStringLiteral("1"), message(call.phone));
                    const QStringList fields = call.reply.split(QLatin1Char(';'));
                    call.authorized = fields.size() == 3 && fields.at(0) == QLatin1String("00") &&
                                      fields.at(2) == QLatin1String("AUTORIZADO");
                    call.number = call.authorized ? fields.at(1).toInt() : 0;
                } catch (const ServerError &e) {
                    call.reply = e.message();
                }
                if (++answered == reached && onReached)
                    onReached();
            }
        }));
        threads.back()->start();
    }
    for (auto &th : threads)
        th->wait();
    const double s = timer.elapsed() / 1000.0;
    qInfo("%d authorizations over https through nginx by %d clients in %.2f s: %.0f per second",
          clients * callsPerClient, clients, s, clients * callsPerClient / s);
    return calls;
}

QMap<QString, QList<int>> TestNetwork::rowsOf(int tag)
{
    const std::unique_ptr<TDSRestConnection> c = connection();
    TSMClient proxy(c.get(), true);
    const DataSetList *list = proxy.Pesquisar(
        QStringLiteral("select CELULAR, AUTORIZACAO from AUTORIZACOES where CELULAR like '5%1@'").arg(tag));
    if (!list || list->isEmpty())
        throw ServerError(QStringLiteral("no data set"));
    const MemTable &t = list->first().table;
    QMap<QString, QList<int>> r;
    for (int i = 0; i < t.rowCount(); ++i)
        r[t.cell(i, 0).toString()] << t.cell(i, 1).toInt();
    return r;
}

// 8 clients × 50 authorizations at once, both servers up: every one answered, each in the table once under
// its own number.
void TestNetwork::concurrentBurst()
{
    const QList<Call> calls = burst(1, kClients, kCalls);
    QSet<int> numbers;
    for (const Call &call : calls) {
        QVERIFY2(call.authorized, qPrintable(call.phone + QStringLiteral(": ") + call.reply));
        QVERIFY2(!numbers.contains(call.number),
                 qPrintable(QStringLiteral("number twice: %1").arg(call.number)));
        numbers.insert(call.number);
    }
    const QMap<QString, QList<int>> rows = rowsOf(1);
    QCOMPARE(rows.size(), calls.size());
    for (const Call &call : calls)
        QCOMPARE(rows.value(call.phone), QList<int>{call.number});
}

// A second burst; halfway one data server is killed. Answered calls are in the table once, calls cut off
// fail with the connection message and are applied at most once, and the others go on through the
// surviving server.
void TestNetwork::serverDiesMidBurst()
{
    std::atomic<qint64> killedAtMs{-1};
    QElapsedTimer timer;
    timer.start();
    const QList<Call> calls = burst(2, kClients, kCalls, kClients * kCalls / 2, [&] {
        ::kill(static_cast<pid_t>(m_servers.first()), SIGKILL);
        killedAtMs = timer.elapsed();
    });
    QVERIFY(killedAtMs >= 0);

    const QMap<QString, QList<int>> rows = rowsOf(2);
    QSet<int> numbers;
    int failures = 0, failuresApplied = 0, afterwards = 0;
    for (int t = 0; t < kClients; ++t) {
        int lastFailure = -1;
        for (int i = 0; i < kCalls; ++i) {
            const Call &call = calls.at(t * kCalls + i);
            const QList<int> found = rows.value(call.phone);
            if (call.authorized) {
                QCOMPARE(found, QList<int>{call.number});
                QVERIFY2(!numbers.contains(call.number), "number twice");
                numbers.insert(call.number);
                continue;
            }
            ++failures;
            lastFailure = i;
            QVERIFY2(call.reply.startsWith(QStringLiteral("Erro de conexão")), qPrintable(call.reply));
            QVERIFY2(found.size() <= 1, qPrintable(call.phone + QStringLiteral(" applied twice")));
            failuresApplied += int(found.size());
        }
        // After its failure each client carries on through the other server.
        QVERIFY2(lastFailure < kCalls - 5,
                 qPrintable(QStringLiteral("client %1 failed at call %2").arg(t).arg(lastFailure)));
        afterwards += kCalls - 1 - lastFailure;
    }
    qInfo("server killed after %lld ms; %d calls failed with the connection message (%d of them had been "
          "applied, once), %d answered",
          qint64(killedAtMs), failures, failuresApplied, int(numbers.size()));
    // Only calls in flight on the killed server fail, at most one per client: one refused by the dead server
    // is passed to the other.
    QVERIFY2(failures <= kClients, qPrintable(QString::number(failures)));
    QVERIFY(afterwards > 0);
}

QTEST_GUILESS_MAIN(TestNetwork)
#include "tst_network.moc"
