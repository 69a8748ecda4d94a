/*
 * Alert window in yellow with a red banner and bold blue text; each message first recolours the
 * body and strip.
 */
#include "client/dialogs/uMsg_alerta.h"

TFmsg_alerta *Fmsg_alerta = nullptr;

TFmsg_alerta::TFmsg_alerta()
    : MessageWindow({QStringLiteral("Mensagem Alerta"), Qt::yellow, Qt::yellow, QColor(0x80, 0x80, 0x00),
                     Qt::yellow, Qt::red, Qt::blue, true, 488})
{
    setObjectName(QStringLiteral("Fmsg_alerta"));
}

bool TFmsg_alerta::mensagem(const QString &msg, const QColor &cor)
{
    setWindowColor(cor);
    return showText(msg);
}
