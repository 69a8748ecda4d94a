#include "client/shell/BackgroundArea.h"

#include "client/shell/Images.h"

#include <QPainter>

void BackgroundArea::paintEvent(QPaintEvent * /*evento*/)
{
    // Drawn straight into the area, only where it is painted: no picture of the whole area is kept (the
    // area is opaque, the background brush of QMdiArea unused).
    QPainter painter(viewport());
    Images::fundo(painter, viewport()->size());
}
