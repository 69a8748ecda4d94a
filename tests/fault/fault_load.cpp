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

constexpr auto kHolderCard = "6360199110001238"; // MARIA DA SILVA, active (demo data)

QString message(const QString &phone)
{
    return QString(15, QLatin1Char(' ')) + QStringLiteral("|00000001|00000001|00000000|") + phone;
}

QString classify(const QString &error)
{
    if (error.contains(QLatin1String("Tempo de leitura esgotado")))
        return QStringLiteral("timeout");
    // The server's word that the commit's answer was lost.
    if (error.contains(QLatin1String("pode ter sido registrada")))
        return QStringLiteral("unknown");
    // Our own texts for a database that is away or full: nothing was written.
    if (error.contains(u"Banco de dados indisponível") || error.contains(u"está sem espaço"))
        return QStringLiteral("refused");
    // A connection refused never carried the request; any other break of the connection may have come
    // after the server had it.
    if (error.contains(u"Erro de conexão") && error.contains(QLatin1String("refused")))
        return QStringLiteral("refused");
    // The server closing the connection without a reply came after it had the request: a write may be in.
    if (error.startsWith(u"Erro de conexão") || error.contains(u"Conexão interrompida") ||
        error.contains(u"fechou a conexão sem responder"))
        return QStringLiteral("unknown");
    // Anything else from the server is an error reply: nothing was written.
    return QStringLiteral("refused");
}

int run(quint16 port, int clients, const QString &tag, const QString &stopFile)
{
    QMutex lock;
    QTextStream out(stdout);
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    std::vector<std::unique_ptr<QThread>> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back(QThread::create([&, c] {
            TDSRestConnection connection;
            connection.Host = QStringLiteral("127.0.0.1");
            connection.Port = port;
            TSMClient proxy(&connection, true);
            for (int i = 0; !QFile::exists(stopFile); ++i) {
                const QString phone = QStringLiteral("9%1%2%3")
                                          .arg(tag)
                                          .arg(c, 2, 10, QLatin1Char('0'))
                                          .arg(i, 6, 10, QLatin1Char('0'));
                QElapsedTimer timer;
                timer.start();
                const qint64 sentAtMs = QDateTime::currentMSecsSinceEpoch() - start;
                QString outcome;
                QString number;
                QString text;
                try {
                    text = proxy.Exec_Autoriza_Solavi(QStringLiteral("12"), QStringLiteral("1234"),
                                                      QLatin1String(kHolderCard), QStringLiteral("0"),
                                                      QStringLiteral("1"), message(phone));
                    const QStringList fields = text.split(QLatin1Char(';'));
                    if (fields.size() == 3 && fields.at(0) == QLatin1String("00")) {
                        outcome = QStringLiteral("ok");
                        number = fields.at(1);
                    } else {
                        outcome = QStringLiteral("refused");
                    }
                } catch (const ServerError &e) {
                    text = e.message();
                    outcome = classify(text);
                }
                const qint64 waitMs = timer.elapsed();
                text.replace(QLatin1Char('\t'), QLatin1Char(' '))
                    .replace(QLatin1Char('\n'), QLatin1Char(' '));
                {
                    const QMutexLocker l(&lock);
                    out << phone << '\t' << sentAtMs << '\t' << waitMs << '\t' << outcome << '\t' << number
                        << '\t' << text << '\n';
                    out.flush();
                }
                // A clinic's pace rather than a flood: the machine is shared with the database.
                if (outcome != QLatin1String("ok"))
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

struct Call
{
    QString outcome;
    QString number;
    qint64 waitMs = 0;
    QString text;
};

int check(const QString &log, const QString &rowsFile, const QString &fault, const QString &database)
{
    QFile f(log);
    QFile r(rowsFile);
    if (!f.open(QIODevice::ReadOnly) || !r.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "fault_load: cannot read %s or %s\n", qPrintable(log), qPrintable(rowsFile));
        return 2;
    }
    QHash<QString, Call> calls; // phone -> call
    int ok = 0;
    int refused = 0;
    int unknown = 0;
    int timedOut = 0;
    int duplicated = 0;
    qint64 longestWaitMs = 0;
    QHash<QString, QString> phoneOfNumber; // number replied -> phone
    QStringList problems;
    while (!f.atEnd()) {
        const QStringList c = QString::fromUtf8(f.readLine()).chopped(1).split(QLatin1Char('\t'));
        if (c.size() < 6)
            continue;
        Call call{c.at(3), c.at(4), c.at(2).toLongLong(), c.at(5)};
        longestWaitMs = std::max(longestWaitMs, call.waitMs);
        if (call.outcome == QLatin1String("ok")) {
            ++ok;
            if (phoneOfNumber.contains(call.number)) {
                ++duplicated;
                problems << QStringLiteral("number %1 replied twice").arg(call.number);
            }
            phoneOfNumber.insert(call.number, c.at(0));
        } else if (call.outcome == QLatin1String("unknown")) {
            ++unknown;
        } else if (call.outcome == QLatin1String("timeout")) {
            ++timedOut;
            problems << QStringLiteral("%1: no answer within the client's time-out").arg(c.at(0));
        } else {
            ++refused;
        }
        calls.insert(c.at(0), call);
    }
    int rows = 0;
    int unexplained = 0;
    QHash<QString, QString> numberOfPhone; // phone -> number stored
    QSet<QString> storedNumbers;
    while (!r.atEnd()) {
        const QStringList c = QString::fromUtf8(r.readLine()).trimmed().split(QLatin1Char('\t'));
        if (c.size() < 2)
            continue;
        ++rows;
        const QString &number = c.at(0);
        const QString &phone = c.at(1);
        if (storedNumbers.contains(number) || numberOfPhone.contains(phone)) {
            ++duplicated;
            problems << QStringLiteral("row %1 (%2) twice").arg(number, phone);
        }
        storedNumbers.insert(number);
        numberOfPhone.insert(phone, number);
        const auto it = calls.constFind(phone);
        const bool explained =
            it != calls.constEnd() &&
            ((it->outcome == QLatin1String("ok") && it->number == number) ||
             it->outcome == QLatin1String("unknown") || it->outcome == QLatin1String("timeout"));
        if (!explained) {
            ++unexplained;
            problems << QStringLiteral("row %1 (%2) without a reply that says so: %3")
                            .arg(number, phone,
                                 it == calls.constEnd() ? QStringLiteral("no call") : it->text);
        }
    }
    int lost = 0;
    for (auto it = phoneOfNumber.constBegin(); it != phoneOfNumber.constEnd(); ++it) {
        if (numberOfPhone.value(it.value()) != it.key()) {
            ++lost;
            problems << QStringLiteral("number %1 replied, no row").arg(it.key());
        }
    }
    std::printf("| %-22s | %-10s | %7d | %6d | %4d | %10d | %7d | %7d | %7d | %9.1f s |\n", qPrintable(fault),
                qPrintable(database), ok, rows, lost, duplicated, unknown, refused, unexplained,
                double(longestWaitMs) / 1000.0);
    for (const QString &p : problems.mid(0, 20))
        std::fprintf(stderr, "  %s / %s: %s\n", qPrintable(fault), qPrintable(database), qPrintable(p));
    return lost == 0 && duplicated == 0 && unexplained == 0 && timedOut == 0 && ok > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList a = QCoreApplication::arguments();
    if (a.size() == 6 && a.at(1) == QLatin1String("run"))
        return run(static_cast<quint16>(a.at(2).toUInt()), a.at(3).toInt(), a.at(4), a.at(5));
    if (a.size() == 6 && a.at(1) == QLatin1String("check"))
        return check(a.at(2), a.at(3), a.at(4), a.at(5));
    std::fprintf(stderr, "usage: fault_load run PORT CLIENTS TAG STOPFILE\n"
                         "       fault_load check LOG ROWS FAULT DATABASE\n");
    return 2;
}
