/*
 * Error window: red body and strip, gradient from dark red, yellow banner, plain white text, 488
 * wide.
 */
#include "client/dialogs/uMsg_Erro.h"

TFmsg_erro *Fmsg_erro = nullptr;

TFmsg_erro::TFmsg_erro()
    : MessageWindow({QStringLiteral("Mensagem de Erro"), Qt::red, Qt::red, QColor(0x80, 0x00, 0x00), Qt::red,
                     Qt::yellow, Qt::white, false, 488})
{
    setObjectName(QStringLiteral("Fmsg_erro"));
}
