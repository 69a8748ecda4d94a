#pragma once

#include <QDir>
#include <QTcpServer>

// Serves files of one folder by name, the way the update server answers the updater: the request is the bare
// name in Windows-1252 (no length, no terminator, so it ends at a short quiet pause); the reply is the file's
// length as a signed 64-bit little-endian integer, then its bytes. Names that leave the folder, and names it
// does not hold, get the connection closed with no reply. A client that stops reading the reply for
// writeTimeoutMs is dropped, so that it holds neither its queued blocks nor its file for long.
class UpdateServer : public QTcpServer
{
    Q_OBJECT

public:
    explicit UpdateServer(const QString &folder, int quietPauseMs = 200, int writeTimeoutMs = 30000,
                          QObject *parent = nullptr);

    // The file a requested name stands for, or empty when the name leaves the folder or names no file.
    QString resolve(const QString &name) const;

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    QDir m_folder;
    int m_quietPauseMs;
    int m_writeTimeoutMs;
};
