/*
 * Keeps one program-wide login record, resets it to defaults, and checks rights against it.
 */
#include "client/app/LoginState.h"

#include "common/uFuncoes.h"

LoginState &loginState()
{
    static LoginState state;
    return state;
}

void clearLoginState()
{
    loginState() = LoginState{};
}

bool TemAcesso(int posicao)
{
    return TemAcesso(loginState().AcessosUsuario, posicao);
}
