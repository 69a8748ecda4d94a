/*
 * Builds error boxes from an exception: the prefix joined to errorMessage's text, shown through
 * MostraMensagem.
 */
#include "client/dialogs/ErrorReport.h"

#include "wireformat/ServerError.h"

void reportError(const QString &prefix, const std::exception &error, int kind)
{
    MostraMensagem(prefix + errorMessage(error), kind);
}

void showDefaultError(const std::exception &error)
{
    reportError(QStringLiteral("Ocorreu um erro "), error);
}
