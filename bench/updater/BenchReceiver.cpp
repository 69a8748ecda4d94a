// Moves one file from an update server with the updater's transfer code and prints what it cost:
//   renovex-bench-receiver HOST PORT NAME TARGET [CHAVE SIG-PORT]
// With CHAVE (the public key as in Config_System.ini), NAME.sig is fetched first from SIG-PORT and the file
// is hashed while it is written and put in place only with a valid signature, as the updater does with
// "chave". Prints "bytes=N seconds=S peak_rss_kib=K" on success; exit status 1 on any fault.
#include "common/Windows1252.h"
#include "updater/UpdateReceiver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTcpSocket>

#include <cstdio>

namespace {

qint64 peakRssKib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// One exchange, as the window runs it: asks for name and hands every byte to receiver until it completes or
// fails.
bool fetch(const QString &host, quint16 port, const QString &name, UpdateReceiver &receiver)
{
    QTcpSocket socket;
    // Same read limit as the window's socket.
    socket.setReadBufferSize(qint64(1024) * 1024);
    QEventLoop loop;
    bool finished = false;
    bool complete = false;
    auto done = [&](bool ok) {
        if (finished)
            return;
        finished = true;
        complete = ok;
        socket.abort();
        loop.quit();
    };
    QObject::connect(&socket, &QTcpSocket::connected, [&] { socket.write(toWindows1252(name)); });
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] {
        const auto state = receiver.receive(socket);
        if (state == UpdateReceiver::State::Complete)
            done(true);
        else if (state == UpdateReceiver::State::Failed)
            done(false);
    });
    QObject::connect(&socket, &QTcpSocket::disconnected, [&] {
        if (finished)
            return;
        if (receiver.receive(socket) != UpdateReceiver::State::Complete)
            receiver.endOfInput();
        done(receiver.state() == UpdateReceiver::State::Complete);
    });
    QObject::connect(&socket, &QTcpSocket::errorOccurred, [&](QAbstractSocket::SocketError error) {
        if (error != QAbstractSocket::RemoteHostClosedError)
            done(false);
    });
    socket.connectToHost(host, port);
    loop.exec();
    return complete;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 5 && args.size() != 7) {
        std::fprintf(stderr, "usage: renovex-bench-receiver HOST PORT NAME TARGET [CHAVE SIG-PORT]\n");
        return 2;
    }
    const QString &host = args.at(1);
    const QString &name = args.at(3);
    UpdateReceiver receiver(args.at(4));
    if (!receiver.prepare()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(args.at(4)));
        return 1;
    }
    QElapsedTimer clock;
    clock.start();
    if (args.size() == 7) {
        std::unique_ptr<platform::SignatureCheck> check = signatureCheckFor(args.at(5));
        if (!check) {
            std::fprintf(stderr, "CHAVE is not a P-256 public key in base64\n");
            return 1;
        }
        UpdateReceiver signature(UpdateReceiver::InMemory{platform::SignatureCheck::kMaxSignatureSize});
        if (!fetch(host, static_cast<quint16>(args.at(6).toUInt()), name + QStringLiteral(".sig"),
                   signature)) {
            std::fprintf(stderr, "signature transfer failed (fault %d)\n",
                         static_cast<int>(signature.fault()));
            return 1;
        }
        receiver.requireSignature(std::move(check), signature.content());
    }
    const bool ok = fetch(host, static_cast<quint16>(args.at(2).toUInt()), name, receiver);
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    if (!ok) {
        std::fprintf(stderr, "transfer failed (fault %d, %lld of %lld bytes)\n",
                     static_cast<int>(receiver.fault()), static_cast<long long>(receiver.received()),
                     static_cast<long long>(receiver.announced()));
        return 1;
    }
    std::printf("bytes=%lld seconds=%.3f peak_rss_kib=%lld\n", static_cast<long long>(receiver.received()),
                seconds, static_cast<long long>(peakRssKib()));
    return 0;
}
