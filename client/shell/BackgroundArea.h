#pragma once

#include <QMdiArea>

// The frame's child-window area with the background picture, scaled to the area.
class BackgroundArea : public QMdiArea
{
    Q_OBJECT
public:
    using QMdiArea::QMdiArea;

protected:
    void paintEvent(QPaintEvent *event) override;
};
