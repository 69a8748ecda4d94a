/*
 * Keeps one program-wide login record, resets it to defaults, and checks rights against it.
 */
#include "EstadoLogin.h"

#include "uFuncoes.h"

EstadoLogin &estadoLogin()
{
    static EstadoLogin estado;
    return estado;
}

void limpaEstadoLogin()
{
    estadoLogin() = EstadoLogin{};
}

bool TemAcesso(int posicao)
{
    return TemAcesso(estadoLogin().AcessosUsuario, posicao);
}
