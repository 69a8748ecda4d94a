#pragma once

#include <QMdiArea>
#include <QSize>

// The frame's child-window area with the background picture, scaled to the area.
class BackgroundArea : public QMdiArea
{
    Q_OBJECT
public:
    using QMdiArea::QMdiArea;

protected:
    bool viewportEvent(QEvent *evento) override;

private:
    QSize m_tamanhoDoFundo; // the size the background picture was drawn for
};
