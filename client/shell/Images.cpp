/*
 * Draws the program's pictures with QPainter at run time. Each glyph is a new transparent,
 * antialiased 32×32 pixmap. The application icon, the background and the logo all reuse drawCard,
 * so every large picture carries the same card mark in the file's colours.
 */
#include "client/shell/Images.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace Images {
namespace {

const QColor kBlue(0x1F, 0x4E, 0x8C);
const QColor kGreen(0x2E, 0x8B, 0x57);
const QColor kRed(0xC0, 0x39, 0x2B);

// A card: rounded rectangle with a stripe, the network's mark.
void drawCard(QPainter &p, const QRectF &r, const QColor &color)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(r, r.height() * 0.15, r.height() * 0.15);
    p.setBrush(Qt::white);
    // The stripe spans the full width, a quarter of the height down and 15% tall. The small
    // rounded square below it sits 10% in and 55% down.
    p.drawRect(QRectF(r.left(), r.top() + r.height() * 0.25, r.width(), r.height() * 0.15));
    p.setBrush(QColor(0xF1, 0xC4, 0x0F));
    p.drawRoundedRect(
        QRectF(r.left() + r.width() * 0.1, r.top() + r.height() * 0.55, r.width() * 0.25, r.height() * 0.25),
        2, 2);
}

QPixmap draw(Glyph which)
{
    QPixmap pix(32, 32);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    QPen stroke(kBlue, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (which) {
    case Glyph::Professionals:
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawEllipse(QRectF(10, 3, 12, 12));
        p.drawRoundedRect(QRectF(5, 17, 22, 13), 6, 6);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(14.5, 19, 3, 9));
        p.drawRect(QRectF(11.5, 22, 9, 3));
        break;
    case Glyph::Procedures:
        p.setPen(stroke);
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(6, 4, 20, 25), 2, 2);
        for (int y : {11, 16, 21})
            p.drawLine(QPointF(10, y), QPointF(22, y));
        break;
    case Glyph::Authorization:
        drawCard(p, QRectF(2, 6, 28, 18), kBlue);
        p.setPen(QPen(kGreen, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(14, 24), QPointF(19, 29), QPointF(29, 17)}));
        break;
    case Glyph::Report:
        p.setPen(stroke);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(8, 3, 16, 10));
        p.setBrush(QColor(0xDD, 0xE6, 0xF2));
        p.drawRoundedRect(QRectF(3, 12, 26, 11), 2, 2);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(8, 19, 16, 10));
        break;
    case Glyph::Password:
    // Password and Login share one padlock shape and differ only in colour: kBlue for Password,
    // kGreen for Login.
    case Glyph::Login:
        p.setPen(QPen(which == Glyph::Password ? kBlue : kGreen, 3));
        p.setBrush(Qt::NoBrush);
        // Qt arc angles are in sixteenths of a degree, so 180*16 draws the upper half circle,
        // which is the shackle.
        p.drawArc(QRectF(9, 3, 14, 16), 0, 180 * 16);
        p.drawLine(QPointF(9, 11), QPointF(9, 15));
        p.drawLine(QPointF(23, 11), QPointF(23, 15));
        p.setPen(Qt::NoPen);
        p.setBrush(which == Glyph::Password ? kBlue : kGreen);
        p.drawRoundedRect(QRectF(5, 14, 22, 16), 3, 3);
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(14, 19, 4, 4));
        break;
    case Glyph::Exit:
        p.setPen(QPen(kRed, 3, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // The arc starts at 120° and runs 300° to 420° (60°), leaving a 60° gap at the top where
        // the vertical line goes.
        p.drawArc(QRectF(5, 6, 22, 22), 120 * 16, 300 * 16);
        p.drawLine(QPointF(16, 3), QPointF(16, 15));
        break;
    case Glyph::Enter:
        p.setPen(QPen(kGreen, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(4, 16), QPointF(24, 16));
        p.drawPolyline(QPolygonF({QPointF(16, 8), QPointF(24, 16), QPointF(16, 24)}));
        break;
    case Glyph::Save:
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawRoundedRect(QRectF(4, 4, 24, 24), 3, 3);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 4, 14, 9));
        p.drawRect(QRectF(8, 18, 16, 10));
        break;
    }
    return pix;
}

} // namespace

// One 64×64 pixmap: the card spans (4,14) to (60,50). The tick's lowest point, at y 56, lies below
// the card's bottom edge.
QIcon application()
{
    QPixmap pix(64, 64);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    drawCard(p, QRectF(4, 14, 56, 36), kBlue);
    p.setPen(QPen(kGreen, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(30, 46), QPointF(40, 56), QPointF(60, 34)}));
    return QIcon(pix);
}

QIcon glyph(Glyph which)
{
    return QIcon(draw(which));
}

void background(QPainter &p, const QSize &size)
{
    // Sizes below 64 are raised to 64 in each direction, so the card side and the font size are
    // never computed from a zero area.
    const QRect area(QPoint(0, 0), size.expandedTo(QSize(64, 64)));
    // Top to bottom: each line one colour, which the fill writes across the line at once.
    QLinearGradient g(0, 0, 0, area.height());
    g.setColorAt(0, Qt::white);
    g.setColorAt(1, QColor(0xDD, 0xE6, 0xF2));
    p.fillRect(area, g);
    p.setRenderHint(QPainter::Antialiasing);
    // The card is 35% of the shorter side high and 1.6 times that wide, centred. An area of
    // 1000×600 gives side 210 and a 336×210 card at (332,195).
    const qreal side = qMin(area.width(), area.height()) * 0.35;
    const QRectF card(area.width() / 2.0 - side * 0.8, area.height() / 2.0 - side / 2, side * 1.6, side);
    p.setOpacity(0.12);
    drawCard(p, card, kBlue);
    p.setOpacity(0.35);
    QFont font(QStringLiteral("DejaVu Sans"));
    // The font size is a sixth of the card's height but at least 12 pixels; with side 210 it is
    // 35.
    font.setPixelSize(qMax(12, int(side / 6)));
    font.setBold(true);
    p.setFont(font);
    p.setPen(kBlue);
    p.drawText(QRectF(0, card.bottom() + 8, area.width(), side / 3), Qt::AlignCenter,
               QStringLiteral("Rodarezuror"));
}

QPixmap logo(const QSize &size)
{
    QPixmap pix(size);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, pix.width(), pix.height());
    g.setColorAt(0, kBlue);
    g.setColorAt(1, QColor(0x3A, 0x7B, 0xD5));
    p.fillRect(pix.rect(), g);
    const qreal h = pix.height() * 0.55;
    // The card is 55% of the logo's height, vertically centred and 8% in from the left; the text
    // starts 1.7 card heights past that. For the login window's 426×150 logo the card is 132×82.5
    // at x 34.08 and the text starts at x 174.33.
    drawCard(p, QRectF(pix.width() * 0.08, (pix.height() - h) / 2, h * 1.6, h), QColor(0xEE, 0xF3, 0xFA));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(int(pix.height() * 0.22));
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(pix.width() * 0.08 + h * 1.7, 0, pix.width(), pix.height()),
               Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Rodarezuror"));
    return pix;
}

} // namespace Images
