/*
 * Provides small file helpers for tests: reading and writing whole files, building update-reply
 * headers, generating byte patterns that expose misplaced data, and loading signing fixtures from
 * a folder fixed at build time.
 */
#include "tests/support/TestFiles.h"

#include <QFile>
#include <QtEndian>

QByteArray updateHeader(qint64 length)
{
    QByteArray header(8, Qt::Uninitialized);
    // Writes the length into the buffer's 8 bytes least significant first, whatever the host byte
    // order.
    qToLittleEndian<qint64>(length, header.data());
    return header;
}

QByteArray pattern(qint64 size, int seed)
{
    QByteArray data(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 31 + qint64(seed) * 7 + i / 253) & 0xFF);
    return data;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

QByteArray signingFixture(const QString &name)
{
    QFile file(QStringLiteral(RZ_SIGNING_FIXTURES "/") + name);
    // Aborts the whole test run rather than one case, since every case using signatures would fail
    // anyway.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(file.fileName()));
    return file.readAll();
}
