/*
 * Declares the information window, which shows a message modally under a fixed banner and returns
 * true once closed.
 */
#pragma once

#include "client/dialogs/MessageWindow.h"

// Information window (kind 64).
class TFmsg_info : public MessageWindow
{
    Q_OBJECT
public:
    TFmsg_info();
    bool mensagem(const QString &msg) { return showText(msg); }

protected:
    QString bannerText() const override { return QStringLiteral("INFORMAÇÃO!!!"); }
};

extern TFmsg_info *Fmsg_info;
