/*
 * Writes one line, port then pid, such as "8080 1234\n", through QSaveFile, so the file changes
 * only on a successful commit.
 */
#include "standins/PortFile.h"

#include <QCoreApplication>
#include <QSaveFile>

bool writePortFile(const QString &path, quint16 port, QString &error)
{
    QSaveFile file(path);
    const QByteArray line =
        QByteArray::number(port) + ' ' + QByteArray::number(QCoreApplication::applicationPid()) + '\n';
    if (!file.open(QIODevice::WriteOnly) || file.write(line) != line.size() || !file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}
