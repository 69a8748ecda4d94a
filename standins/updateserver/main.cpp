// Stand-in for the update server: serves the files of one folder to the updater on loopback.
#include "standins/PortFile.h"
#include "standins/updateserver/UpdateServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHostAddress>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("standin-updateserver"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Serves the files of a folder to the Renovex updater: the request is a file name in "
                       "Windows-1252, the reply its length (64-bit little-endian) and its bytes."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("TCP port (default 2038; 0 picks a free one)."),
                                        QStringLiteral("N"), QStringLiteral("2038"));
    const QCommandLineOption dirOption(
        QStringLiteral("dir"), QStringLiteral("Folder of the served files (default: current folder)."),
        QStringLiteral("FOLDER"), QStringLiteral("."));
    const QCommandLineOption listenOption(QStringLiteral("listen"),
                                          QStringLiteral("Address to listen on (default 127.0.0.1)."),
                                          QStringLiteral("ADDRESS"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption pauseOption(
        QStringLiteral("pause"), QStringLiteral("Quiet time that ends a request, in ms (default 200)."),
        QStringLiteral("MS"), QStringLiteral("200"));
    const QCommandLineOption writeTimeoutOption(
        QStringLiteral("write-timeout"),
        QStringLiteral("Seconds a client may stop reading its reply before it is dropped (default 30)."),
        QStringLiteral("S"), QStringLiteral("30"));
    const QCommandLineOption portFileOption(
        QStringLiteral("port-file"), QStringLiteral("Also writes \"PORT PID\" to FILE once listening."),
        QStringLiteral("FILE"));
    // QCommandLineParser lists options in --help in the order they are added, so these calls set
    // that order.
    parser.addOption(portOption);
    parser.addOption(portFileOption);
    parser.addOption(writeTimeoutOption);
    parser.addOption(dirOption);
    parser.addOption(listenOption);
    parser.addOption(pauseOption);
    // process() itself ends the program on --help or on an unknown option, before any value is
    // read.
    parser.process(app);

    bool ok = false;
    // Port 0 passes the check and lets the system pick a free port; without the option the default
    // 2038 is used.
    const uint port = parser.value(portOption).toUInt(&ok);
    if (!ok || port > 65535) {
        std::fprintf(stderr, "standin-updateserver: invalid port \"%s\"\n",
                     qPrintable(parser.value(portOption)));
        return 2;
    }
    // The pause is the quiet time that ends a request name, so it must be at least 1 ms; 0 or a
    // non-number is refused.
    const int pause = parser.value(pauseOption).toInt(&ok);
    if (!ok || pause < 1) {
        std::fprintf(stderr, "standin-updateserver: invalid pause \"%s\"\n",
                     qPrintable(parser.value(pauseOption)));
        return 2;
    }
    // The upper bound of 86400 seconds keeps the conversion to milliseconds below within an int:
    // 86400 * 1000 = 86,400,000.
    const int writeTimeout = parser.value(writeTimeoutOption).toInt(&ok);
    if (!ok || writeTimeout < 1 || writeTimeout > 86400) {
        std::fprintf(stderr, "standin-updateserver: invalid write time-out \"%s\"\n",
                     qPrintable(parser.value(writeTimeoutOption)));
        return 2;
    }
    // A relative --dir, such as the default ".", is resolved now against the current folder, so
    // the server gets an absolute folder to serve from.
    const QFileInfo dir(parser.value(dirOption));
    if (!dir.isDir()) {
        std::fprintf(stderr, "standin-updateserver: no folder \"%s\"\n", qPrintable(parser.value(dirOption)));
        return 2;
    }
    // QHostAddress parses literal IPv4 or IPv6 addresses only; a host name such as localhost comes
    // out null and is refused here.
    const QHostAddress address(parser.value(listenOption));
    if (address.isNull()) {
        std::fprintf(stderr, "standin-updateserver: invalid address \"%s\"\n",
                     qPrintable(parser.value(listenOption)));
        return 2;
    }

    // The time-out is given in seconds but taken in milliseconds: the default 30 becomes 30000.
    UpdateServer server(dir.absoluteFilePath(), pause, writeTimeout * 1000);
    if (!server.listen(address, static_cast<quint16>(port))) {
        std::fprintf(stderr, "standin-updateserver: cannot listen on %s:%u: %s\n",
                     qPrintable(address.toString()), port, qPrintable(server.errorString()));
        return 1;
    }
    // Tests and scripts read the port from this line.
    std::printf("listening on %s:%u serving %s\n", qPrintable(address.toString()), server.serverPort(),
                qPrintable(dir.absoluteFilePath()));
    std::fflush(stdout);
    QString error;
    // Written only once listening succeeded, after the stdout line, and with the real port even
    // when --port was 0.
    if (parser.isSet(portFileOption) &&
        !writePortFile(parser.value(portFileOption), server.serverPort(), error)) {
        std::fprintf(stderr, "standin-updateserver: cannot write %s: %s\n",
                     qPrintable(parser.value(portFileOption)), qPrintable(error));
        return 1;
    }
    return QCoreApplication::exec();
}
