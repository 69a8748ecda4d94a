/*
 * Keeps one process-wide login state, created on first use; limpaEstadoLogin resets it to default
 * values.
 */
#include "EstadoLogin.h"

EstadoLogin &estadoLogin()
{
    static EstadoLogin estado;
    return estado;
}

void limpaEstadoLogin()
{
    estadoLogin() = EstadoLogin{};
}
