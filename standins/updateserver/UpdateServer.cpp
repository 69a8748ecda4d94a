#include "standins/updateserver/UpdateServer.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>

#include <cstdio>

namespace {

// The reply is read from the file and handed to the socket one block at a time, the next only once the
// socket's own buffer is empty: a client that stops reading holds what the kernel's socket buffer takes and
// one block here, whatever the file's size.
constexpr qint64 kBlock = qint64(16) * 1024;
// A name longer than this is not a file name.
constexpr qint64 kMaxName = 4096;
constexpr int kIdleMs = 60000;

// Windows-1252 at 0x80-0x9F; 0 for the undefined positions. Kept here so the stand-in does not borrow the
// updater's own conversion and so checks it from the outside.
constexpr char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

QString fromWindows1252(const QByteArray &bytes)
{
    QString out;
    for (const char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        out.append(u >= 0x80 && u <= 0x9F && kHigh[u - 0x80] ? QChar(kHigh[u - 0x80]) : QChar(u));
    }
    return out;
}

void logLine(const QString &text)
{
    std::fprintf(stderr, "standin-updateserver: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

// One exchange: collect the name, then stream the reply.
class Exchange : public QObject
{
public:
    Exchange(QTcpSocket *socket, const UpdateServer &server, int quietPauseMs, int writeTimeoutMs)
        : QObject(socket), m_socket(socket), m_server(server)
    {
        m_quiet.setSingleShot(true);
        m_quiet.setInterval(quietPauseMs);
        connect(&m_quiet, &QTimer::timeout, this, &Exchange::answer);
        connect(socket, &QTcpSocket::readyRead, this, &Exchange::collect);
        connect(socket, &QTcpSocket::bytesWritten, this, &Exchange::sendMore);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // The pause that ends the name counts from its first byte; a client that says nothing is dropped.
        m_idle.setSingleShot(true);
        m_idle.setInterval(kIdleMs);
        connect(&m_idle, &QTimer::timeout, this, [this] {
            logLine(QStringLiteral("dropped a client that sent no name"));
            m_socket->abort();
        });
        m_idle.start();
        // Once the reply started, each write must make progress within the time-out.
        m_stalled.setSingleShot(true);
        m_stalled.setInterval(writeTimeoutMs);
        connect(&m_stalled, &QTimer::timeout, this, [this] {
            logLine(QStringLiteral("dropped a client that stopped reading"));
            m_file.close();
            m_socket->abort();
        });
    }

private:
    void collect()
    {
        if (m_answered) {
            m_socket->readAll(); // nothing more is expected from the client
            return;
        }
        m_idle.stop();
        m_name += m_socket->readAll();
        if (m_name.size() > kMaxName) {
            logLine(QStringLiteral("refused a name of more than %1 bytes").arg(kMaxName));
            m_answered = true;
            m_socket->abort();
            return;
        }
        m_quiet.start();
    }

    void answer()
    {
        if (m_answered)
            return;
        m_answered = true;
        const QString name = fromWindows1252(m_name);
        const QString path = name.isEmpty() ? QString() : m_server.resolve(name);
        if (path.isEmpty()) {
            logLine(QStringLiteral("refused \"%1\"").arg(name));
            m_socket->disconnectFromHost();
            return;
        }
        m_file.setFileName(path);
        // Unbuffered: the block read is the only copy of the file's bytes in this process.
        if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            logLine(QStringLiteral("cannot read %1: %2").arg(path, m_file.errorString()));
            m_socket->disconnectFromHost();
            return;
        }
        char header[8];
        qToLittleEndian<qint64>(m_file.size(), header);
        m_stalled.start();
        m_socket->write(header, sizeof header);
        logLine(QStringLiteral("serving \"%1\" (%2 bytes)").arg(name).arg(m_file.size()));
        sendMore();
    }

    void sendMore()
    {
        if (m_stalled.isActive())
            m_stalled.start(); // bytes left: the client reads
        if (!m_file.isOpen())
            return;
        while (m_socket->bytesToWrite() == 0) {
            const QByteArray block = m_file.read(kBlock);
            if (block.isEmpty()) {
                m_file.close();
                // The client closes once it holds the announced length; closing here too is harmless.
                m_socket->disconnectFromHost();
                return;
            }
            m_socket->write(block);
        }
    }

    QTcpSocket *m_socket;
    const UpdateServer &m_server;
    QTimer m_quiet;
    QTimer m_idle;
    QTimer m_stalled;
    QByteArray m_name;
    QFile m_file;
    bool m_answered = false;
};

} // namespace

UpdateServer::UpdateServer(const QString &folder, int quietPauseMs, int writeTimeoutMs, QObject *parent)
    : QTcpServer(parent), m_folder(folder), m_quietPauseMs(quietPauseMs), m_writeTimeoutMs(writeTimeoutMs)
{}

QString UpdateServer::resolve(const QString &name) const
{
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')))
        return {};
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    const QStringList parts = name.split(separators, Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return {};
    for (const QString &part : parts) {
        if (part == QLatin1String(".") || part == QLatin1String("..") || part.contains(QLatin1Char(':')))
            return {};
    }
    const QFileInfo file(m_folder.absoluteFilePath(parts.join(QLatin1Char('/'))));
    if (!file.isFile())
        return {};
    // A link inside the folder may not lead out of it.
    const QString root = m_folder.canonicalPath() + QLatin1Char('/');
    QString real = file.canonicalFilePath();
    if (real.isEmpty() || !real.startsWith(root))
        return {};
    return real;
}

void UpdateServer::incomingConnection(qintptr socketDescriptor)
{
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(socketDescriptor)) {
        delete socket;
        return;
    }
    new Exchange(socket, *this, m_quietPauseMs, m_writeTimeoutMs);
}
