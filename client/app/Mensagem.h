#pragma once

#include <QString>
#include <functional>

// Message kinds of the dialog dispatcher.
enum TipoMensagem : int
{
    MsgErro = 16,
    MsgPergunta = 32,
    MsgAlerta = 48,
    MsgInformacao = 64,
};

// The dialog dispatcher: shows a message of the given kind (16 error, 32 yes/no question with "Não" as
// default, 48 alert, 64 information); answers true only for "Sim" to a question. Widget-free code calls it
// through here; the client installs the real windows (client/dialogs) at start, tests may install a recorder.
bool MostraMensagem(const QString &texto, int tipo);

using Mostrador = std::function<bool(const QString &texto, int tipo)>;
// Installs the dispatcher; returns the one it replaces. An empty one writes to standard error.
Mostrador defineMostrador(Mostrador mostrador);
