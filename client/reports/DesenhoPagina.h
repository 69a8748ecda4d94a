#pragma once

#include "PaginaTexto.h"

#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;
class QPagedPaintDevice;

// Graphic rendering of text pages: one monospaced font, each character in its own cell of the job's pitch and
// line spacing, so columns line up on any device.

// Courier New where installed, else DejaVu Sans Mono, Liberation Mono, or the system's fixed font.
QString FamiliaMonoespacada();

// Size of a page's text block in inches: columns at the pitch, lines at the line spacing.
QSizeF TamanhoEmPolegadas(const TrabalhoTexto &trabalho);

// Draws one page into area (the text block, in the painter's coordinates); zebrada shades every second line.
void DesenhaPagina(QPainter &painter, const TrabalhoTexto &trabalho, int indice, const QRectF &area,
                   bool zebrada);

// Every page on a printer or PDF device, one device page each, reduced to fit its printable area when the
// block is larger. False with the reason in erro.
bool DesenhaTrabalho(QPagedPaintDevice &dispositivo, const TrabalhoTexto &trabalho, QString &erro);

// The job as a PDF file (A4, margins of 10 mm).
bool GravaPdf(const TrabalhoTexto &trabalho, const QString &arquivo, QString &erro);
