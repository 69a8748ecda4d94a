#pragma once

#include "client/serverlink/UCM.h"
#include "common/uFuncoes.h"

#include <QList>
#include <QString>

// The client's settings file, "Rodarezuror.ini" beside the executable. A missing file gives the defaults; a
// value that is not valid gives its default and a line in warnings naming the file, the key, the value and
// the default used: 'Rodarezuror.ini, [Servidor] Porta: "abc" não é válido; usado 540.'.
struct ClientSettings
{
    QString host = QStringLiteral("127.0.0.1");
    quint16 port = 540;
    QString protocol = QStringLiteral("http"); // "http" or "https"
    // PEM file of the certificate authorities that sign the server's certificate (https); empty: the
    // system's store. A relative name is taken from the settings file's folder.
    QString caFile;
    QString cardPrefix = defaultPrefix();
    QList<int> passwordAddends;
    QStringList warnings;

    static QString defaultPrefix() { return PrefixoCartaoPadrao(); }
    static QString fileBesideExecutable();
    static ClientSettings load(const QString &path);
    ServerAddress serverAddress() const { return {host, port, protocol, caFile}; }
    // Installs what the program-wide helpers read (the password addends).
    void apply() const;
};
