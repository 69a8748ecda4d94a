/*
 * Information window: sky-blue body and strip, gradient from button-face grey, green banner, bold
 * white text, 576 wide.
 */
#include "client/dialogs/uMsg_info.h"

TFmsg_info *Fmsg_info = nullptr;

namespace {
const QColor kSkyBlue(0xA6, 0xCA, 0xF0);
const QColor kButtonFace(0xF0, 0xF0, 0xF0);
} // namespace

TFmsg_info::TFmsg_info()
    : MessageWindow({QStringLiteral("Mensgem Informativa"), kSkyBlue, kSkyBlue, kButtonFace, kSkyBlue,
                     Qt::green, Qt::white, true, 576})
{
    setObjectName(QStringLiteral("Fmsg_info"));
}
