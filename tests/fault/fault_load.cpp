// The fault suite's clients and its check (.ci/steps/26-faults.sh).
//
//   fault_load run PORT CLIENTS TAG STOPFILE   authorizes until STOPFILE exists; one line per call on stdout
//   fault_load check LOG ROWS FAULT DATABASE   the calls against the rows written; one table line, status 1
//                                              when the invariant does not hold
//
// Each call sends a phone of its own (9, the two-digit tag, the client, a sequence), so that every row of
// AUTORIZACOES names the call that made it. A call ends as ok (its number), refused (the server said
// nothing was written, or the connection was refused before anything was sent), unknown (the server or the
// client said it may have been written) or timeout (no answer within the client's time-out).

#include "client/serverlink/RestConnection.h"
#include "client/serverlink/UCC.h"
#include "wireformat/ServerError.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QTextStream>
#include <QThread>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr auto cartaoTitular = "6360199110001238"; // MARIA DA SILVA, active (demo data)

QString mensagem(const QString &fone)
{
    return QString(15, QLatin1Char(' ')) + QStringLiteral("|00000001|00000001|00000000|") + fone;
}

QString classifica(const QString &erro)
{
    if (erro.contains(QLatin1String("Tempo de leitura esgotado")))
        return QStringLiteral("timeout");
    // The server's word that the commit's answer was lost.
    if (erro.contains(QLatin1String("pode ter sido registrada")))
        return QStringLiteral("unknown");
    // Our own texts for a database that is away or full: nothing was written.
    if (erro.contains(u"Banco de dados indisponível") || erro.contains(u"está sem espaço"))
        return QStringLiteral("refused");
    // A connection refused never carried the request; any other break of the connection may have come
    // after the server had it.
    if (erro.contains(u"Erro de conexão") && erro.contains(QLatin1String("refused")))
        return QStringLiteral("refused");
    // The server closing the connection without a reply came after it had the request: a write may be in.
    if (erro.startsWith(u"Erro de conexão") || erro.contains(u"Conexão interrompida") ||
        erro.contains(u"fechou a conexão sem responder"))
        return QStringLiteral("unknown");
    // Anything else from the server is an error reply: nothing was written.
    return QStringLiteral("refused");
}

int roda(quint16 porta, int clientes, const QString &marca, const QString &parada)
{
    QMutex trava;
    QTextStream saida(stdout);
    const qint64 inicio = QDateTime::currentMSecsSinceEpoch();
    std::vector<std::unique_ptr<QThread>> threads;
    for (int c = 0; c < clientes; ++c) {
        threads.emplace_back(QThread::create([&, c] {
            TDSRestConnection conexao;
            conexao.Host = QStringLiteral("127.0.0.1");
            conexao.Port = porta;
            TSMClient proxy(&conexao, true);
            for (int i = 0; !QFile::exists(parada); ++i) {
                const QString fone = QStringLiteral("9%1%2%3")
                                         .arg(marca)
                                         .arg(c, 2, 10, QLatin1Char('0'))
                                         .arg(i, 6, 10, QLatin1Char('0'));
                QElapsedTimer relogio;
                relogio.start();
                const qint64 partida = QDateTime::currentMSecsSinceEpoch() - inicio;
                QString classe;
                QString numero;
                QString texto;
                try {
                    texto = proxy.Exec_Autoriza_Solavi(QStringLiteral("12"), QStringLiteral("1234"),
                                                       QLatin1String(cartaoTitular), QStringLiteral("0"),
                                                       QStringLiteral("1"), mensagem(fone));
                    const QStringList campos = texto.split(QLatin1Char(';'));
                    if (campos.size() == 3 && campos.at(0) == QLatin1String("00")) {
                        classe = QStringLiteral("ok");
                        numero = campos.at(1);
                    } else {
                        classe = QStringLiteral("refused");
                    }
                } catch (const ServerError &e) {
                    texto = e.message();
                    classe = classifica(texto);
                }
                const qint64 espera = relogio.elapsed();
                texto.replace(QLatin1Char('\t'), QLatin1Char(' '))
                    .replace(QLatin1Char('\n'), QLatin1Char(' '));
                {
                    const QMutexLocker l(&trava);
                    saida << fone << '\t' << partida << '\t' << espera << '\t' << classe << '\t' << numero
                          << '\t' << texto << '\n';
                    saida.flush();
                }
                // A clinic's pace rather than a flood: the machine is shared with the database.
                if (classe != QLatin1String("ok"))
                    QThread::msleep(100);
                else
                    QThread::msleep(5);
            }
        }));
        threads.back()->start();
    }
    for (auto &t : threads)
        t->wait();
    return 0;
}

struct Chamada
{
    QString classe;
    QString numero;
    qint64 espera = 0;
    QString texto;
};

int confere(const QString &log, const QString &linhas, const QString &falha, const QString &banco)
{
    QFile f(log);
    QFile r(linhas);
    if (!f.open(QIODevice::ReadOnly) || !r.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "fault_load: cannot read %s or %s\n", qPrintable(log), qPrintable(linhas));
        return 2;
    }
    QHash<QString, Chamada> chamadas; // phone -> call
    int ok = 0;
    int recusadas = 0;
    int incertas = 0;
    int esgotadas = 0;
    int repetidas = 0;
    qint64 maiorEspera = 0;
    QHash<QString, QString> foneDoNumero; // number replied -> phone
    QStringList problemas;
    while (!f.atEnd()) {
        const QStringList c = QString::fromUtf8(f.readLine()).chopped(1).split(QLatin1Char('\t'));
        if (c.size() < 6)
            continue;
        Chamada ch{c.at(3), c.at(4), c.at(2).toLongLong(), c.at(5)};
        maiorEspera = std::max(maiorEspera, ch.espera);
        if (ch.classe == QLatin1String("ok")) {
            ++ok;
            if (foneDoNumero.contains(ch.numero)) {
                ++repetidas;
                problemas << QStringLiteral("number %1 replied twice").arg(ch.numero);
            }
            foneDoNumero.insert(ch.numero, c.at(0));
        } else if (ch.classe == QLatin1String("unknown")) {
            ++incertas;
        } else if (ch.classe == QLatin1String("timeout")) {
            ++esgotadas;
            problemas << QStringLiteral("%1: no answer within the client's time-out").arg(c.at(0));
        } else {
            ++recusadas;
        }
        chamadas.insert(c.at(0), ch);
    }
    int nLinhas = 0;
    int fantasmas = 0;
    QHash<QString, QString> linhaDoFone; // phone -> number stored
    QSet<QString> numerosGravados;
    while (!r.atEnd()) {
        const QStringList c = QString::fromUtf8(r.readLine()).trimmed().split(QLatin1Char('\t'));
        if (c.size() < 2)
            continue;
        ++nLinhas;
        const QString &numero = c.at(0);
        const QString &fone = c.at(1);
        if (numerosGravados.contains(numero) || linhaDoFone.contains(fone)) {
            ++repetidas;
            problemas << QStringLiteral("row %1 (%2) twice").arg(numero, fone);
        }
        numerosGravados.insert(numero);
        linhaDoFone.insert(fone, numero);
        const auto it = chamadas.constFind(fone);
        const bool explicada =
            it != chamadas.constEnd() &&
            ((it->classe == QLatin1String("ok") && it->numero == numero) ||
             it->classe == QLatin1String("unknown") || it->classe == QLatin1String("timeout"));
        if (!explicada) {
            ++fantasmas;
            problemas << QStringLiteral("row %1 (%2) without a reply that says so: %3")
                             .arg(numero, fone,
                                  it == chamadas.constEnd() ? QStringLiteral("no call") : it->texto);
        }
    }
    int perdidas = 0;
    for (auto it = foneDoNumero.constBegin(); it != foneDoNumero.constEnd(); ++it) {
        if (linhaDoFone.value(it.value()) != it.key()) {
            ++perdidas;
            problemas << QStringLiteral("number %1 replied, no row").arg(it.key());
        }
    }
    std::printf("| %-22s | %-10s | %7d | %6d | %4d | %10d | %7d | %7d | %7d | %9.1f s |\n", qPrintable(falha),
                qPrintable(banco), ok, nLinhas, perdidas, repetidas, incertas, recusadas, fantasmas,
                double(maiorEspera) / 1000.0);
    for (const QString &p : problemas.mid(0, 20))
        std::fprintf(stderr, "  %s / %s: %s\n", qPrintable(falha), qPrintable(banco), qPrintable(p));
    return perdidas == 0 && repetidas == 0 && fantasmas == 0 && esgotadas == 0 && ok > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList a = QCoreApplication::arguments();
    if (a.size() == 6 && a.at(1) == QLatin1String("run"))
        return roda(static_cast<quint16>(a.at(2).toUInt()), a.at(3).toInt(), a.at(4), a.at(5));
    if (a.size() == 6 && a.at(1) == QLatin1String("check"))
        return confere(a.at(2), a.at(3), a.at(4), a.at(5));
    std::fprintf(stderr, "usage: fault_load run PORT CLIENTS TAG STOPFILE\n"
                         "       fault_load check LOG ROWS FAULT DATABASE\n");
    return 2;
}
