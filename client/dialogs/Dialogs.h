#pragma once

#include <QString>

// Creates the four dialog windows (alert, error, information, confirmation), in that order. The client's
// services show messages through them (showMessageInDialogs).
void createDialogs();

// The dispatcher over the real windows: 16 error, 32 question (default "Não"), 48 alert, 64 information; any
// other kind shows nothing. Answers true only for "Sim".
bool showMessageInDialogs(const QString &text, int kind);

// The confirmation window with a third button captioned other: 1 "Sim", 0 "Não", 2 the third button.
int askInDialogs(const QString &text, const QString &other);
