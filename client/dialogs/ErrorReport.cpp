#include "client/dialogs/ErrorReport.h"

#include "wireformat/ServerError.h"

void reportError(const QString &prefixo, const std::exception &erro, int tipo)
{
    MostraMensagem(prefixo + errorMessage(erro), tipo);
}

void showDefaultError(const std::exception &erro)
{
    reportError(QStringLiteral("Ocorreu um erro "), erro);
}
