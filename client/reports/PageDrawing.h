#pragma once

#include "client/reports/TextPage.h"

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>

class QPainter;
class QPagedPaintDevice;

// Graphic rendering of text pages: one monospaced font, each character in its own cell of the job's pitch and
// line spacing, so columns line up on any device.

// Courier New where installed, else DejaVu Sans Mono, Liberation Mono, or the system's fixed font.
QString monospaceFamily();

// Size of a page's text block in inches: columns at the pitch, lines at the line spacing.
QSizeF sizeInInches(const TextJob &trabalho);

// Draws one page into area (the text block, in the painter's coordinates); zebrada shades every second line.
void drawPage(QPainter &painter, const TextJob &trabalho, int indice, const QRectF &area, bool zebrada);

// Every page on a printer or PDF device, one device page each, reduced to fit its printable area when the
// block is larger. antesDaPagina (from 1), when given, is asked before each page; false stops the job there.
// False with the reason in erro.
bool drawJob(QPagedPaintDevice &dispositivo, const TextJob &trabalho, QString &erro,
             const std::function<bool(int pagina)> &antesDaPagina = {});

// The job as a PDF file (A4, margins of 10 mm).
bool writePdf(const TextJob &trabalho, const QString &arquivo, QString &erro);
