/*
 * Holds the running program's one data module in a file-static pointer, which the constructor sets
 * and the destructor clears. The module builds its proxy over its own connection on the first
 * SMClient() call and keeps it. The free functions reach the module through that pointer;
 * SMClientDoModulo() throws ServerError while no module exists.
 */
#include "client/serverlink/UCM.h"

#include "wireformat/ServerError.h"

namespace {
TClientModule1 *g_module = nullptr;
}

TClientModule1::TClientModule1(const ServerAddress &address)
{
    Conexao.Host = address.host;
    Conexao.Port = address.port;
    Conexao.Protocol = address.protocol;
    Conexao.CaFile = address.caFile;
    FInstanceOwner = true;
    g_module = this;
}

TClientModule1::~TClientModule1()
{
    // The proxy goes before the connection it uses.
    FSMClient.reset();
    // A module created later has taken over the pointer; clearing it only when it still points
    // here keeps that newer module reachable.
    if (g_module == this)
        g_module = nullptr;
}

TSMClient *TClientModule1::SMClient()
{
    if (!FSMClient)
        FSMClient = std::make_unique<TSMClient>(&Conexao, FInstanceOwner);
    return FSMClient.get();
}

void TClientModule1::setServer(const QString &host, quint16 port)
{
    // The kept connection belongs to the old address; closing it now frees that server at once.
    if (host != Conexao.Host || port != Conexao.Port)
        Conexao.disconnect();
    Conexao.Host = host;
    Conexao.Port = port;
}

void TClientModule1::setTimeouts(int connectTimeoutMs, int readTimeoutMs)
{
    Conexao.ConnectTimeout = connectTimeoutMs;
    Conexao.ReadTimeout = readTimeoutMs;
}

TClientModule1 *ClientModule1()
{
    return g_module;
}

TSMClient *SMClientDoModulo()
{
    if (!g_module)
        throw ServerError(QStringLiteral("O módulo de conexão não foi criado."));
    return g_module->SMClient();
}
