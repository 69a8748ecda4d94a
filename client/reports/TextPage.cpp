/*
 * Supplies pitch and spacing numbers and lays a page's placed texts onto a fixed grid, which
 * TextJob::asText writes out page by page as plain text.
 */
#include "client/reports/TextPage.h"

double charsPerInch(FontPitch pitch)
{
    switch (pitch) {
    case FontPitch::S05cpp:
        return 5.0;
    case FontPitch::S10cpp:
        return 10.0;
    case FontPitch::S12cpp:
        return 12.0;
    case FontPitch::S17cpp:
        return 17.14;
    case FontPitch::S20cpp:
        return 20.0;
    }
    // Reached only for a value outside the enum, which is then treated as 10 cpi.
    return 10.0;
}

int linesPerInchValue(LinesPerInch lpp)
{
    return lpp == LinesPerInch::Oito ? 8 : 6;
}

QList<GridLine> TextPage::grid(int lines, int columns) const
{
    // Negative sizes count as 0, giving an empty grid in which every text is skipped.
    lines = qMax(0, lines);
    columns = qMax(0, columns);
    QList<GridLine> out(lines);
    for (GridLine &l : out) {
        l.text = QString(columns, QLatin1Char(' '));
        l.bold = QList<bool>(columns, false);
    }
    for (const PageText &t : texts) {
        if (t.line < 1 || t.line > lines)
            continue;
        GridLine &l = out[t.line - 1];
        for (qsizetype i = 0; i < t.text.size(); ++i) {
            // Positions count from 1: "ABC" at column 0 loses "A" and puts "BC" in columns 1 and
            // 2, and anything past the last column is cut.
            const qsizetype c = t.column - 1 + i;
            if (c < 0)
                continue;
            if (c >= columns)
                break;
            l.text[c] = t.text.at(i);
            l.bold[c] = t.bold;
        }
    }
    return out;
}

QString TextJob::asText() const
{
    QString out;
    for (qsizetype p = 0; p < pages.size(); ++p) {
        out += QStringLiteral("<<< pagina %1 >>>\n").arg(p + 1);
        const QList<GridLine> g = pages.at(p).grid(lines, columns);
        for (const GridLine &l : g) {
            qsizetype end = l.text.size();
            while (end > 0 && l.text.at(end - 1) == QLatin1Char(' '))
                --end;
            out += QStringView(l.text).left(end);
            out += QLatin1Char('\n');
        }
    }
    return out;
}
