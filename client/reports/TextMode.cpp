/*
 * Turns a TextJob into printer bytes and picks a printer model from a queue name. textModeBytes
 * starts with an ESC/P or PCL setup block, chosen by the job's model. It lays each page out on its
 * grid, wraps bold runs in that model's bold codes, passes the text through encode, and ends every
 * page with a form feed. modelForName is a separate lookup by name fragment.
 */
#include "client/reports/TextMode.h"

#include "common/Windows1252.h"

#include <array>
#include <utility>

namespace {

constexpr char ESC = 0x1B;

QByteArray encode(const QString &text, AccentMode accents)
{
    // Without Transliterate, each UTF-16 unit from 0x80 up becomes one "?": "Não" gives "N?o".
    if (accents == AccentMode::Transliterate)
        return toWindows1252(text);
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text)
        out.append(c.unicode() < 0x80 ? char(c.unicode()) : '?');
    return out;
}

// Epson ESC/P: 10 cpi is pica, 12 elite; condensed (SI) makes them 17.1 and 20; 5 is pica double width.
QByteArray escPStart(const TextJob &t)
{
    QByteArray b;
    // The reset comes first, so settings left by an earlier job do not carry over.
    b += ESC;
    b += '@';
    switch (t.pitch) {
    case FontPitch::S05cpp:
        b += QByteArray("\x1BP\x12\x1BW\x01", 6);
        break;
    case FontPitch::S10cpp:
        b += QByteArray("\x1BP\x12\x1BW\x00", 6);
        break;
    case FontPitch::S12cpp:
        b += QByteArray("\x1BM\x12\x1BW\x00", 6);
        break;
    case FontPitch::S17cpp:
        b += QByteArray("\x1BP\x0F\x1BW\x00", 6);
        break;
    case FontPitch::S20cpp:
        b += QByteArray("\x1BM\x0F\x1BW\x00", 6);
        break;
    }
    b += ESC;
    b += t.lpp == LinesPerInch::Oito ? '0' : '2';
    // Page length in lines (at the spacing just set), so a form feed moves exactly one page.
    b += ESC;
    b += 'C';
    // Clamped to 1..127: a job of 200 lines sets a page of 127, and one of 0 sets 1.
    b += char(qBound(1, t.lines, 127));
    return b;
}

// HP PCL: the same settings in its escape sequences.
QByteArray pclStart(const TextJob &t)
{
    QByteArray b("\x1B"
                 "E");
    const double cpi = charsPerInch(t.pitch);
    // S17cpp sends 16.67 rather than charsPerInch's 17.14; the other pitches send their own value,
    // as "12" for S12cpp.
    b += "\x1B(s" + QByteArray::number(t.pitch == FontPitch::S17cpp ? 16.67 : cpi) + 'H';
    b += "\x1B&l" + QByteArray::number(linesPerInchValue(t.lpp)) + 'D';
    b += "\x1B&l" + QByteArray::number(t.lines) + 'F';
    return b;
}

} // namespace

QByteArray textModeBytes(const TextJob &textJob)
{
    const bool pcl = textJob.model == PrinterModel::HP;
    const QByteArray boldOn = pcl ? QByteArray("\x1B(s3B")
                                  : QByteArray("\x1B"
                                               "E");
    const QByteArray boldOff = pcl ? QByteArray("\x1B(s0B")
                                   : QByteArray("\x1B"
                                                "F");
    QByteArray out = pcl ? pclStart(textJob) : escPStart(textJob);
    for (const TextPage &page : textJob.pages) {
        const QList<GridLine> grid = page.grid(textJob.lines, textJob.columns);
        // Lines after the last one with text are left to the form feed.
        qsizetype last = grid.size();
        // Trailing lines holding only whitespace are dropped, so a page with no text becomes a
        // bare form feed.
        while (last > 0 && grid.at(last - 1).text.trimmed().isEmpty())
            --last;
        for (qsizetype i = 0; i < last; ++i) {
            const GridLine &l = grid.at(i);
            qsizetype end = l.text.size();
            // Trailing spaces are cut only while they are not bold, so bold blanks still go out
            // inside their bold codes.
            while (end > 0 && l.text.at(end - 1) == QLatin1Char(' ') && !l.bold.at(end - 1))
                --end;
            qsizetype c = 0;
            // Splits the line into runs of equal bold flag: "AB" bold then " x" plain gives
            // boldOn, "AB", boldOff, " x".
            while (c < end) {
                const bool bold = l.bold.at(c);
                qsizetype f = c;
                while (f < end && l.bold.at(f) == bold)
                    ++f;
                if (bold)
                    out += boldOn;
                out += encode(l.text.mid(c, f - c), textJob.accents);
                if (bold)
                    out += boldOff;
                c = f;
            }
            out += "\r\n";
        }
        out += '\f';
    }
    if (pcl)
        out += "\x1B"
               "E";
    return out;
}

std::optional<PrinterModel> modelForName(const QString &printerName)
{
    using M = PrinterModel;
    static const std::array<std::pair<const char *, M>, 24> kNames = {{
        // graphic printers
        {"GRAFICO", M::Grafico},
        {"HP", M::Grafico},
        {"DESKJET", M::Grafico},
        {"LASERJET", M::Grafico},
        {"INKJET", M::Grafico},
        {"STYLUS", M::Grafico},
        {"EPL", M::Grafico},
        {"USB", M::Grafico},
        // dot-matrix printers with Epson codes
        {"EPSON", M::Epson},
        {"GENERICO", M::Epson},
        {"LX-300", M::Epson},
        {"LX-810", M::Epson},
        {"FX-2170", M::Epson},
        {"FX-1170", M::Epson},
        {"LQ-1170", M::Epson},
        {"LQ-2170", M::Epson},
        {"OKIDATA", M::Epson},
        // Rima
        {"RIMA", M::Rima},
        {"EMILIA", M::Rima},
        // PCL
        {"PCL", M::HP},
        // receipt printers
        {"DARUMA", M::Bobina},
        {"SIGTRON", M::Bobina},
        {"SWEDA", M::Bobina},
        {"BEMATECH", M::Bobina},
    }};
    const QString name = printerName.toUpper();
    // The name is uppercased to match the upper-case fragments, and the first match wins: "EPSON
    // USB" gives Grafico because "USB" comes first, and "HP PCL" never reaches HP.
    for (const auto &[fragment, model] : kNames) {
        if (name.contains(QLatin1String(fragment)))
            return model;
    }
    return std::nullopt;
}
