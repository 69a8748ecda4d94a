#pragma once

#include <QIcon>
#include <QPixmap>

class QPainter;

// The program's pictures, drawn at run time: application icon, button glyphs, background and logo.
namespace Images {
enum class Glyph
{
    Professionals,
    Procedures,
    Authorization,
    Report,
    Password,
    Login,
    Exit,
    Enter,
    Save,
};

QIcon application();
QIcon glyph(Glyph which);
// The main window's background for an area of that size, drawn where the painter paints.
void background(QPainter &p, const QSize &size);
QPixmap logo(const QSize &size);
} // namespace Images
