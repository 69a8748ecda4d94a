#pragma once

#include <QString>

// Message kinds of the dialog dispatcher.
enum MessageKind : int
{
    MsgErro = 16,
    MsgPergunta = 32,
    MsgAlerta = 48,
    MsgInformacao = 64,
};

// The dialog dispatcher: shows a message of the given kind (16 error, 32 yes/no question with "Não" as
// default, 48 alert, 64 information); answers true only for "Sim" to a question. Shown by the installed
// services (Services::showMessage).
bool MostraMensagem(const QString &texto, int tipo);
