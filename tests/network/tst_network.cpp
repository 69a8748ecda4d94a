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
    struct Chamada
    {
        QString fone;     // 11 digits, unique per call: finds its row
        QString resposta; // the reply, or the error's text
        bool autorizada = false;
        int numero = 0;
        qint64 inicioMs = 0; // since the burst began
    };
    // clientes threads, each with its own connection, making vezes authorizations one after another;
    // aoAtingir(n) runs once when n calls have been answered.
    QList<Chamada> rajada(int marca, int clientes, int vezes, int atingir = -1,
                          const std::function<void()> &aoAtingir = {});
    std::unique_ptr<TDSRestConnection> conexao() const;
    // AUTORIZACOES rows of the calls: phone -> numbers found.
    QMap<QString, QList<int>> linhas(int marca);

    QString m_host;
    quint16 m_porta = 0;
    QString m_ca;
    QList<qint64> m_servidores;
};

namespace {
constexpr int clientes = 8, vezes = 50;
// Card 6360 1991 1000 1238 of supplier 12, procedure 00000001 by professional 1, for phone fone.
QString mensagem(const QString &fone)
{
    return QString(15, QLatin1Char(' ')) + QStringLiteral("|00000001|00000001|00000000|") + fone;
}
} // namespace

void TestNetwork::initTestCase()
{
    m_host = qEnvironmentVariable("RZ_REDE_HOST");
    if (m_host.isEmpty())
        QSKIP("runs on the network of scripts/network: scripts/network --run build/bin/tst_network");
    m_porta = static_cast<quint16>(qEnvironmentVariableIntValue("RZ_REDE_PORTA"));
    m_ca = qEnvironmentVariable("RZ_REDE_CA");
    for (const QString &p :
         qEnvironmentVariable("RZ_REDE_SERVIDORES").split(QLatin1Char(' '), Qt::SkipEmptyParts))
        m_servidores << p.toLongLong();
    QCOMPARE(m_servidores.size(), 2);
}

std::unique_ptr<TDSRestConnection> TestNetwork::conexao() const
{
    auto c = std::make_unique<TDSRestConnection>();
    c->Protocol = QStringLiteral("https");
    c->Host = m_host;
    c->Port = m_porta;
    c->CaFile = m_ca;
    c->ConnectTimeout = 10000;
    c->ReadTimeout = 60000;
    return c;
}

QList<TestNetwork::Chamada> TestNetwork::rajada(int marca, int nClientes, int nVezes, int atingir,
                                                const std::function<void()> &aoAtingir)
{
    QList<Chamada> chamadas(nClientes * nVezes);
    std::atomic<int> respondidas{0};
    QElapsedTimer relogio;
    relogio.start();
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < nClientes; ++t) {
        threads.emplace_back(QThread::create([&, t] {
            const std::unique_ptr<TDSRestConnection> c = conexao();
            TSMClient proxy(c.get(), true);
            for (int i = 0; i < nVezes; ++i) {
                Chamada &ch = chamadas[t * nVezes + i];
                ch.fone = QStringLiteral("5%1%2%3").arg(marca).arg(t).arg(i, 8, 10, QLatin1Char('0'));
                ch.inicioMs = relogio.elapsed();
                try {
                    ch.resposta = proxy.Exec_Autoriza_Solavi(
                        QStringLiteral("12"), QStringLiteral("7"), QStringLiteral("6360199110001238"),
                        QStringLiteral("0"), QStringLiteral("1"), mensagem(ch.fone));
                    const QStringList campos = ch.resposta.split(QLatin1Char(';'));
                    ch.autorizada = campos.size() == 3 && campos.at(0) == QLatin1String("00") &&
                                    campos.at(2) == QLatin1String("AUTORIZADO");
                    ch.numero = ch.autorizada ? campos.at(1).toInt() : 0;
                } catch (const ServerError &e) {
                    ch.resposta = e.message();
                }
                if (++respondidas == atingir && aoAtingir)
                    aoAtingir();
            }
        }));
        threads.back()->start();
    }
    for (auto &th : threads)
        th->wait();
    const double s = relogio.elapsed() / 1000.0;
    qInfo("%d authorizations over https through nginx by %d clients in %.2f s: %.0f per second",
          nClientes * nVezes, nClientes, s, nClientes * nVezes / s);
    return chamadas;
}

QMap<QString, QList<int>> TestNetwork::linhas(int marca)
{
    const std::unique_ptr<TDSRestConnection> c = conexao();
    TSMClient proxy(c.get(), true);
    const DataSetList *lista = proxy.Pesquisar(
        QStringLiteral("select CELULAR, AUTORIZACAO from AUTORIZACOES where CELULAR like '5%1@'").arg(marca));
    if (!lista || lista->isEmpty())
        throw ServerError(QStringLiteral("no data set"));
    const MemTable &t = lista->first().table;
    QMap<QString, QList<int>> r;
    for (int i = 0; i < t.rowCount(); ++i)
        r[t.cell(i, 0).toString()] << t.cell(i, 1).toInt();
    return r;
}

// 8 clients × 50 authorizations at once, both servers up: every one answered, each in the table once under
// its own number.
void TestNetwork::concurrentBurst()
{
    const QList<Chamada> chamadas = rajada(1, clientes, vezes);
    QSet<int> numeros;
    for (const Chamada &ch : chamadas) {
        QVERIFY2(ch.autorizada, qPrintable(ch.fone + QStringLiteral(": ") + ch.resposta));
        QVERIFY2(!numeros.contains(ch.numero), qPrintable(QStringLiteral("number twice: %1").arg(ch.numero)));
        numeros.insert(ch.numero);
    }
    const QMap<QString, QList<int>> rows = linhas(1);
    QCOMPARE(rows.size(), chamadas.size());
    for (const Chamada &ch : chamadas)
        QCOMPARE(rows.value(ch.fone), QList<int>{ch.numero});
}

// A second burst; halfway one data server is killed. Answered calls are in the table once, calls cut off
// fail with the connection message and are applied at most once, and the others go on through the
// surviving server.
void TestNetwork::serverDiesMidBurst()
{
    std::atomic<qint64> mortoEmMs{-1};
    QElapsedTimer relogio;
    relogio.start();
    const QList<Chamada> chamadas = rajada(2, clientes, vezes, clientes * vezes / 2, [&] {
        ::kill(static_cast<pid_t>(m_servidores.first()), SIGKILL);
        mortoEmMs = relogio.elapsed();
    });
    QVERIFY(mortoEmMs >= 0);

    const QMap<QString, QList<int>> rows = linhas(2);
    QSet<int> numeros;
    int falhas = 0, falhasAplicadas = 0, depois = 0;
    for (int t = 0; t < clientes; ++t) {
        int ultimaFalha = -1;
        for (int i = 0; i < vezes; ++i) {
            const Chamada &ch = chamadas.at(t * vezes + i);
            const QList<int> achadas = rows.value(ch.fone);
            if (ch.autorizada) {
                QCOMPARE(achadas, QList<int>{ch.numero});
                QVERIFY2(!numeros.contains(ch.numero), "number twice");
                numeros.insert(ch.numero);
                continue;
            }
            ++falhas;
            ultimaFalha = i;
            QVERIFY2(ch.resposta.startsWith(QStringLiteral("Erro de conexão")), qPrintable(ch.resposta));
            QVERIFY2(achadas.size() <= 1, qPrintable(ch.fone + QStringLiteral(" applied twice")));
            falhasAplicadas += int(achadas.size());
        }
        // After its failure each client carries on through the other server.
        QVERIFY2(ultimaFalha < vezes - 5,
                 qPrintable(QStringLiteral("client %1 failed at call %2").arg(t).arg(ultimaFalha)));
        depois += vezes - 1 - ultimaFalha;
    }
    qInfo("server killed after %lld ms; %d calls failed with the connection message (%d of them had been "
          "applied, once), %d answered",
          qint64(mortoEmMs), falhas, falhasAplicadas, int(numeros.size()));
    // Only calls in flight on the killed server fail, at most one per client: one refused by the dead server
    // is passed to the other.
    QVERIFY2(falhas <= clientes, qPrintable(QString::number(falhas)));
    QVERIFY(depois > 0);
}

QTEST_GUILESS_MAIN(TestNetwork)
#include "tst_network.moc"
