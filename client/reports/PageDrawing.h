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
QSizeF sizeInInches(const TextJob &textJob);

// Draws one page into area (the text block, in the painter's coordinates); zebra shades every second line.
void drawPage(QPainter &painter, const TextJob &textJob, int index, const QRectF &area, bool zebra);

// Every page on a printer or PDF device, one device page each, reduced to fit its printable area when the
// block is larger. beforePage (from 1), when given, is asked before each page; false stops the job there.
// False with the reason in error.
bool drawJob(QPagedPaintDevice &device, const TextJob &textJob, QString &error,
             const std::function<bool(int page)> &beforePage = {});

// The job as a PDF file (A4, margins of 10 mm).
bool writePdf(const TextJob &textJob, const QString &file, QString &error);
