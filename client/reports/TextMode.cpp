#include "client/reports/TextMode.h"

#include "common/Windows1252.h"

#include <array>
#include <utility>

namespace {

constexpr char ESC = 0x1B;

QByteArray codifica(const QString &texto, AccentMode acentuacao)
{
    if (acentuacao == AccentMode::Transliterate)
        return toWindows1252(texto);
    QByteArray out;
    out.reserve(texto.size());
    for (QChar c : texto)
        out.append(c.unicode() < 0x80 ? char(c.unicode()) : '?');
    return out;
}

// Epson ESC/P: 10 cpi is pica, 12 elite; condensed (SI) makes them 17.1 and 20; 5 is pica double width.
QByteArray inicioEscP(const TextJob &t)
{
    QByteArray b;
    b += ESC;
    b += '@';
    switch (t.fonte) {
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
    b += char(qBound(1, t.linhas, 127));
    return b;
}

// HP PCL: the same settings in its escape sequences.
QByteArray inicioPcl(const TextJob &t)
{
    QByteArray b("\x1B"
                 "E");
    const double cpi = charsPerInch(t.fonte);
    b += "\x1B(s" + QByteArray::number(t.fonte == FontPitch::S17cpp ? 16.67 : cpi) + 'H';
    b += "\x1B&l" + QByteArray::number(linesPerInchValue(t.lpp)) + 'D';
    b += "\x1B&l" + QByteArray::number(t.linhas) + 'F';
    return b;
}

} // namespace

QByteArray textModeBytes(const TextJob &trabalho)
{
    const bool pcl = trabalho.modelo == PrinterModel::HP;
    const QByteArray ligaNegrito = pcl ? QByteArray("\x1B(s3B")
                                       : QByteArray("\x1B"
                                                    "E");
    const QByteArray desligaNegrito = pcl ? QByteArray("\x1B(s0B")
                                          : QByteArray("\x1B"
                                                       "F");
    QByteArray out = pcl ? inicioPcl(trabalho) : inicioEscP(trabalho);
    for (const TextPage &pagina : trabalho.paginas) {
        const QList<GridLine> grade = pagina.grade(trabalho.linhas, trabalho.colunas);
        // Lines after the last one with text are left to the form feed.
        qsizetype ultima = grade.size();
        while (ultima > 0 && grade.at(ultima - 1).texto.trimmed().isEmpty())
            --ultima;
        for (qsizetype i = 0; i < ultima; ++i) {
            const GridLine &l = grade.at(i);
            qsizetype fim = l.texto.size();
            while (fim > 0 && l.texto.at(fim - 1) == QLatin1Char(' ') && !l.negrito.at(fim - 1))
                --fim;
            qsizetype c = 0;
            while (c < fim) {
                const bool negrito = l.negrito.at(c);
                qsizetype f = c;
                while (f < fim && l.negrito.at(f) == negrito)
                    ++f;
                if (negrito)
                    out += ligaNegrito;
                out += codifica(l.texto.mid(c, f - c), trabalho.acentuacao);
                if (negrito)
                    out += desligaNegrito;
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

std::optional<PrinterModel> modelForName(const QString &nomeImpressora)
{
    using M = PrinterModel;
    static const std::array<std::pair<const char *, M>, 24> lista = {{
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
    const QString nome = nomeImpressora.toUpper();
    for (const auto &[fragmento, modelo] : lista) {
        if (nome.contains(QLatin1String(fragmento)))
            return modelo;
    }
    return std::nullopt;
}
