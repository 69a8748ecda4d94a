/*
 * Routes messages to one replaceable dispatcher held in a function-local static.
 */
#include "Mensagem.h"

#include <cstdio>

namespace {
Mostrador &atual()
{
    static Mostrador mostrador;
    return mostrador;
}
} // namespace

bool MostraMensagem(const QString &texto, int tipo)
{
    // With no dispatcher installed, the kind and text go to standard error and the answer is
    // false.
    if (atual())
        return atual()(texto, tipo);
    std::fprintf(stderr, "[%d] %s\n", tipo, texto.toLocal8Bit().constData());
    return false;
}

Mostrador defineMostrador(Mostrador mostrador)
{
    // The old dispatcher is moved out first, so the caller gets it back.
    Mostrador anterior = std::move(atual());
    atual() = std::move(mostrador);
    return anterior;
}
