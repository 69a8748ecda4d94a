#pragma once

#include "client/dialogs/MessageWindow.h"

// Information window (kind 64).
class TFmsg_info : public MessageWindow
{
    Q_OBJECT
public:
    TFmsg_info();
    bool mensagem(const QString &msg) { return mostra(msg); }

protected:
    QString textoLetreiro() const override { return QStringLiteral("INFORMAÇÃO!!!"); }
};

extern TFmsg_info *Fmsg_info;
