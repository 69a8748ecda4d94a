#include "client/shell/BackgroundArea.h"

#include "client/shell/Images.h"

#include <QPainter>

void BackgroundArea::paintEvent(QPaintEvent * /*event*/)
{
    // Drawn straight into the area, only where it is painted: no picture of the whole area is kept (the
    // area is opaque, the background brush of QMdiArea unused).
    QPainter painter(viewport());
    Images::background(painter, viewport()->size());
}
