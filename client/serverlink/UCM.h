#pragma once

#include "RestConnection.h"
#include "UCC.h"

#include <ClientSettings.h>

#include <memory>

// The data module: the one connection to the data server and the proxy of its methods. The program creates
// one at start (ClientModule1() then returns it) and releases it at the end.
class TClientModule1
{
public:
    explicit TClientModule1(const ClientSettings &settings = ClientSettings());
    ~TClientModule1();
    TClientModule1(const TClientModule1 &) = delete;
    TClientModule1 &operator=(const TClientModule1 &) = delete;

    TDSRestConnection Conexao;

    bool InstanceOwner() const { return FInstanceOwner; }
    // The proxy, created on the first read and kept until the module is released.
    TSMClient *SMClient();

    // Server address and time-outs (tests point them at a local server with short waits).
    void defineServidor(const QString &host, quint16 port);
    void defineTempos(int connectTimeoutMs, int readTimeoutMs);

private:
    bool FInstanceOwner = false;
    std::unique_ptr<TSMClient> FSMClient;
};

// The module of the running program; nullptr when none exists.
TClientModule1 *ClientModule1();
// The running module's proxy; throws ServerError when no module exists.
TSMClient *SMClientDoModulo();
