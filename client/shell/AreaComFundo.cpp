/*
 * Redraws the background picture at the area's new size on every resize.
 */
#include "AreaComFundo.h"

#include "Imagens.h"

#include <QResizeEvent>

void AreaComFundo::resizeEvent(QResizeEvent *evento)
{
    setBackground(Imagens::fundo(evento->size()));
    QMdiArea::resizeEvent(evento);
}
