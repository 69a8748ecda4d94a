#include "client/shell/BackgroundArea.h"

#include "client/shell/Images.h"

#include <QEvent>

bool BackgroundArea::viewportEvent(QEvent *evento)
{
    // Drawn for the size the area is painted at, when it is painted: the frame is resized several times
    // before it first shows, and a picture per size would hold the program's start.
    if (evento->type() == QEvent::Paint && viewport()->size() != m_tamanhoDoFundo) {
        m_tamanhoDoFundo = viewport()->size();
        setBackground(Images::fundo(m_tamanhoDoFundo));
    }
    return QMdiArea::viewportEvent(evento);
}
