// Moves one file from an update server with the updater's transfer code and prints what it cost:
//   renovex-bench-receiver HOST PORT NAME TARGET
// Prints "bytes=N seconds=S peak_rss_kib=K" on success; exit status 1 on any fault.
#include "common/Windows1252.h"
#include "updater/UpdateReceiver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>

#include <cstdio>

namespace {

// Scans /proc/self/status for the VmHWM line and returns its first number. For "VmHWM:   12345
// kB", mid(6) and trimmed give "12345 kB", and the first space-separated piece converts to 12345.
// An unreadable file or a missing line gives -1.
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

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // The argument list includes the program's own name, so five entries mean four operands. A
    // wrong count exits with 2, which keeps it apart from transfer faults, which exit with 1.
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: renovex-bench-receiver HOST PORT NAME TARGET\n");
        return 2;
    }
    // The temporary file is created before any connection, so an unwritable folder fails without
    // touching the network.
    UpdateReceiver receiver(args.at(4));
    if (!receiver.prepare()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(args.at(4)));
        return 1;
    }
    QTcpSocket socket;
    // Same read limit as the window's socket.
    socket.setReadBufferSize(qint64(1024) * 1024);
    QElapsedTimer clock;
    int status = 1;
    // Records the exit status, drops the connection and leaves the event loop. Because status
    // starts at 1, a loop that ends any other way counts as a failure.
    auto done = [&](int code) {
        status = code;
        socket.abort();
        QCoreApplication::quit();
    };
    QObject::connect(&socket, &QTcpSocket::connected, [&] { socket.write(toWindows1252(args.at(3))); });
    // receive drains whatever is buffered. Only Complete or Failed end the run; Header and Content
    // wait for more data.
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] {
        const auto state = receiver.receive(socket);
        if (state == UpdateReceiver::State::Complete)
            done(0);
        else if (state == UpdateReceiver::State::Failed)
            done(1);
    });
    // Bytes that arrived together with the close are read first. If the transfer is still
    // unfinished, the comma expression calls endOfInput, which records NoReply or ClosedEarly, and
    // then yields exit code 1.
    QObject::connect(&socket, &QTcpSocket::disconnected, [&] {
        if (receiver.state() == UpdateReceiver::State::Complete)
            return;
        receiver.receive(socket);
        done(receiver.state() == UpdateReceiver::State::Complete ? 0 : (receiver.endOfInput(), 1));
    });
    // A close by the server is left to the disconnected handler, which judges by what had arrived.
    QObject::connect(&socket, &QTcpSocket::errorOccurred, [&](QAbstractSocket::SocketError error) {
        if (error != QAbstractSocket::RemoteHostClosedError)
            done(1);
    });
    // The clock starts before the connection, so the measured seconds include name lookup and
    // connecting.
    clock.start();
    socket.connectToHost(args.at(1), static_cast<quint16>(args.at(2).toUInt()));
    QCoreApplication::exec();
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    // The fault is printed as its numeric enum value, with bytes received against the length the
    // server announced.
    if (status != 0) {
        std::fprintf(stderr, "transfer failed (fault %d, %lld of %lld bytes)\n",
                     static_cast<int>(receiver.fault()), static_cast<long long>(receiver.received()),
                     static_cast<long long>(receiver.announced()));
        return 1;
    }
    std::printf("bytes=%lld seconds=%.3f peak_rss_kib=%lld\n", static_cast<long long>(receiver.received()),
                seconds, static_cast<long long>(peakRssKib()));
    return 0;
}
