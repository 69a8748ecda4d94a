#pragma once

#include "client/serverlink/RestConnection.h"
#include "client/serverlink/UCC.h"

#include <QString>

#include <memory>

// Where the data server is and how to reach it; the defaults are the settings file's.
struct ServerAddress
{
    QString host = QStringLiteral("127.0.0.1");
    quint16 port = 540;
    QString protocol = QStringLiteral("http"); // "http" or "https"
    QString caFile;                            // PEM file of the CAs (https); empty: the system's store
};

// The data module: the one connection to the data server and the proxy of its methods. The program creates
// one at start (ClientModule1() then returns it) and releases it at the end.
class TClientModule1
{
public:
    explicit TClientModule1(const ServerAddress &address = ServerAddress());
    ~TClientModule1();
    TClientModule1(const TClientModule1 &) = delete;
    TClientModule1 &operator=(const TClientModule1 &) = delete;

    TDSRestConnection Conexao;

    bool InstanceOwner() const { return FInstanceOwner; }
    // The proxy, created on the first read and kept until the module is released.
    TSMClient *SMClient();

    // Server address and time-outs (tests point them at a local server with short waits).
    void setServer(const QString &host, quint16 port);
    void setTimeouts(int connectTimeoutMs, int readTimeoutMs);

private:
    bool FInstanceOwner = false;
    std::unique_ptr<TSMClient> FSMClient;
};

// The module of the running program; nullptr when none exists.
TClientModule1 *ClientModule1();
// The running module's proxy; throws ServerError when no module exists.
TSMClient *SMClientDoModulo();
