#pragma once

#include <QString>

// Creates the four dialog windows (alert, error, information, confirmation), in that order, and installs them
// as the program's message dispatcher.
void CriaDialogos();

// The dispatcher over the real windows: 16 error, 32 question (default "Não"), 48 alert, 64 information; any
// other kind shows nothing. Answers true only for "Sim".
bool MostraMensagemDialogos(const QString &texto, int tipo);
