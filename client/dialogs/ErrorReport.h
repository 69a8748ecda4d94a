#pragma once

#include "client/app/Messages.h"

#include <QString>
#include <exception>

// Shows prefix followed by the error's text, as a message of the given kind.
void reportError(const QString &prefix, const std::exception &error, int kind = MsgInformacao);
// The program's default error box: "Ocorreu um erro " and the error's text, as information.
void showDefaultError(const std::exception &error);
