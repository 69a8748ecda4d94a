#include "BackgroundArea.h"

#include "Images.h"

#include <QResizeEvent>

void BackgroundArea::resizeEvent(QResizeEvent *evento)
{
    setBackground(Images::fundo(evento->size()));
    QMdiArea::resizeEvent(evento);
}
