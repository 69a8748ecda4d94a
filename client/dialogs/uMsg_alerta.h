/*
 * Declares the alert window, whose mensagem takes a colour for body and strip along with the text.
 */
#pragma once

#include "client/dialogs/MessageWindow.h"

// Alert window (kind 48).
class TFmsg_alerta : public MessageWindow
{
    Q_OBJECT
public:
    TFmsg_alerta();
    bool mensagem(const QString &msg, const QColor &cor);

protected:
    QString bannerText() const override { return QStringLiteral("ALERTA!!!"); }
};

extern TFmsg_alerta *Fmsg_alerta;
