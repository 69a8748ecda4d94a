/*
 * Measures the chosen monospaced font once, then draws each page from its character grid. Runs of
 * equal weight are drawn as one string, scaled so each glyph advances exactly one cell. drawJob
 * sizes the block from the pitch and line spacing, shrinks it to the device and draws one page per
 * device page. writePdf sets up an A4 PDF at 600 dpi and calls drawJob.
 */
#include "client/reports/PageDrawing.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

namespace {

// The font drawn at this pixel size and scaled into each cell, so rounding never shifts a column.
constexpr int kBaseSize = 1000;

struct Metrics
{
    QString family;
    double advance = 0.6;    // advance of one character, in ems
    double ascent = 0.8;     // in ems
    double lineHeight = 1.0; // ascent + descent, in ems
};

const Metrics &metrics()
{
    // Computed on first use and kept for the rest of the run; a font that reports no advance falls
    // back to 0.6 em.
    static const Metrics kMetrics = [] {
        Metrics r;
        r.family = monospaceFamily();
        QFont f(r.family);
        f.setPixelSize(kBaseSize);
        const QFontMetricsF fm(f);
        // In a monospaced font one glyph's advance serves for all of them.
        r.advance = fm.horizontalAdvance(QLatin1Char('M')) / kBaseSize;
        r.ascent = fm.ascent() / kBaseSize;
        r.lineHeight = (fm.ascent() + fm.descent()) / kBaseSize;
        if (r.advance <= 0)
            r.advance = 0.6;
        return r;
    }();
    return kMetrics;
}

} // namespace

QString monospaceFamily()
{
    const QStringList installed = QFontDatabase::families();
    for (const char *name : {"Courier New", "DejaVu Sans Mono", "Liberation Mono"}) {
        if (installed.contains(QLatin1String(name), Qt::CaseInsensitive))
            return QLatin1String(name);
    }
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

QSizeF sizeInInches(const TextJob &textJob)
{
    return {textJob.columns / charsPerInch(textJob.pitch),
            double(textJob.lines) / linesPerInchValue(textJob.lpp)};
}

void drawPage(QPainter &painter, const TextJob &textJob, int index, const QRectF &area, bool zebra)
{
    if (index < 0 || index >= textJob.pages.size() || textJob.lines <= 0 || textJob.columns <= 0)
        return;
    const Metrics &m = metrics();
    // Example at 600 dpi with 96 columns and 66 lines at 12 cpi and 6 lpp: the area is 4800 by
    // 6600, so cell is 50 and line is 100. With the default metrics em = min(83.3, 92) = 83.3 and
    // scaleX = scaleY = 0.083. At 5 cpi cell is 120, em is capped at 92, and scaleX 0.2 stretches
    // the glyphs.
    const double cell = area.width() / textJob.columns;
    const double line = area.height() / textJob.lines;
    // The em fills the cell's width unless that would overflow the line; then the glyphs are narrowed...
    // or widened, for the wide pitches, by the horizontal scale.
    const double em = qMin(cell / m.advance, 0.92 * line / m.lineHeight);
    const double scaleY = em / kBaseSize;
    const double scaleX = cell / (m.advance * kBaseSize);
    // Centres the em box in the line, then moves down by the ascent to reach the baseline: (100 −
    // 83.3) / 2 + 83.3 × 0.8 = 75 in the example.
    const double base = (line - em * m.lineHeight) / 2 + em * m.ascent;

    QFont normal(m.family);
    normal.setPixelSize(kBaseSize);
    normal.setKerning(false);
    normal.setHintingPreference(QFont::PreferNoHinting);
    normal.setStyleHint(QFont::TypeWriter);
    QFont bold = normal;
    bold.setBold(true);

    painter.save();
    if (zebra) {
        for (int i = 1; i < textJob.lines; i += 2)
            painter.fillRect(QRectF(area.left(), area.top() + i * line, area.width(), line),
                             QColor(0xE4, 0xEE, 0xE4));
    }
    painter.setPen(Qt::black);
    const QList<GridLine> grid = textJob.pages.at(index).grid(textJob.lines, textJob.columns);
    for (qsizetype i = 0; i < grid.size(); ++i) {
        const GridLine &l = grid.at(i);
        qsizetype c = 0;
        const qsizetype n = l.text.size();
        while (c < n) {
            const bool b = l.bold.at(c);
            // Consecutive cells of the same weight form one run, drawn with one font.
            qsizetype f = c;
            while (f < n && l.bold.at(f) == b)
                ++f;
            const QString piece = l.text.mid(c, f - c);
            qsizetype start = 0;
            while (start < piece.size() && piece.at(start) == QLatin1Char(' '))
                ++start;
            // Leading spaces only move the start column, and a run of spaces alone draws nothing.
            // Inner spaces are drawn as glyphs that each advance one cell.
            if (start < piece.size()) {
                painter.save();
                painter.translate(area.left() + (c + start) * cell, area.top() + i * line + base);
                painter.scale(scaleX, scaleY);
                painter.setFont(b ? bold : normal);
                painter.drawText(QPointF(0, 0), piece.mid(start).trimmed());
                painter.restore();
            }
            c = f;
        }
    }
    painter.restore();
}

bool drawJob(QPagedPaintDevice &device, const TextJob &textJob, QString &error,
             const std::function<bool(int page)> &beforePage)
{
    QPainter painter;
    if (!painter.begin(&device)) {
        error = QStringLiteral("Não foi possível iniciar a impressão.");
        return false;
    }
    const int dpiX = device.logicalDpiX();
    const int dpiY = device.logicalDpiY();
    const QSizeF inches = sizeInInches(textJob);
    QSizeF block(inches.width() * dpiX, inches.height() * dpiY);
    const QRectF usable(QPointF(0, 0), QSizeF(device.width(), device.height()));
    // Reduce to fit: the whole block on the page, proportions kept.
    const double factor = qMin(1.0, qMin(usable.width() / block.width(), usable.height() / block.height()));
    block *= factor;
    const QRectF area(usable.topLeft(), block);
    for (int p = 0; p < textJob.pages.size(); ++p) {
        if (beforePage && !beforePage(p + 1)) {
            error = QStringLiteral("Impressão cancelada.");
            painter.end();
            return false;
        }
        // begin already provides the first page, so newPage is needed only from the second page
        // on.
        if (p > 0 && !device.newPage()) {
            error = QStringLiteral("Não foi possível passar para a página %1.").arg(p + 1);
            painter.end();
            return false;
        }
        // Pages go to the device without zebra shading.
        drawPage(painter, textJob, p, area, false);
    }
    if (!painter.end()) {
        error = QStringLiteral("A impressão não foi concluída.");
        return false;
    }
    return true;
}

bool writePdf(const TextJob &textJob, const QString &file, QString &error)
{
    QPdfWriter pdf(file);
    pdf.setCreator(QStringLiteral("Rodarezuror"));
    pdf.setTitle(textJob.title);
    // drawJob reads this resolution as the logical dpi when it turns inches into device units.
    pdf.setResolution(600);
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                                  QPageLayout::Millimeter));
    if (!drawJob(pdf, textJob, error)) {
        error = QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(file, error);
        return false;
    }
    return true;
}
