#include "RelatoErro.h"

#include "ServerError.h"

void RelataErro(const QString &prefixo, const std::exception &erro, int tipo)
{
    MostraMensagem(prefixo + TextoDoErro(erro), tipo);
}

void MostraErroPadrao(const std::exception &erro)
{
    RelataErro(QStringLiteral("Ocorreu um erro "), erro);
}
