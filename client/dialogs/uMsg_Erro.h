/*
 * Declares the error window, which shows a message modally under a fixed banner and returns true
 * once closed.
 */
#pragma once

#include "client/dialogs/MessageWindow.h"

// Error window (kind 16).
class TFmsg_erro : public MessageWindow
{
    Q_OBJECT
public:
    TFmsg_erro();
    bool mensagem(const QString &msg) { return showText(msg); }

protected:
    QString bannerText() const override { return QStringLiteral("OCORREU UM ERRO"); }
};

extern TFmsg_erro *Fmsg_erro;
