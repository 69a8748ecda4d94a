#include "client/reports/PageDrawing.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

namespace {

// The font drawn at this pixel size and scaled into each cell, so rounding never shifts a column.
constexpr int kTamanhoBase = 1000;

struct Metrica
{
    QString familia;
    double avanco = 0.6;     // advance of one character, in ems
    double ascendente = 0.8; // in ems
    double altura = 1.0;     // ascent + descent, in ems
};

const Metrica &metrica()
{
    static const Metrica m = [] {
        Metrica r;
        r.familia = monospaceFamily();
        QFont f(r.familia);
        f.setPixelSize(kTamanhoBase);
        const QFontMetricsF fm(f);
        r.avanco = fm.horizontalAdvance(QLatin1Char('M')) / kTamanhoBase;
        r.ascendente = fm.ascent() / kTamanhoBase;
        r.altura = (fm.ascent() + fm.descent()) / kTamanhoBase;
        if (r.avanco <= 0)
            r.avanco = 0.6;
        return r;
    }();
    return m;
}

} // namespace

QString monospaceFamily()
{
    const QStringList instaladas = QFontDatabase::families();
    for (const char *nome : {"Courier New", "DejaVu Sans Mono", "Liberation Mono"}) {
        if (instaladas.contains(QLatin1String(nome), Qt::CaseInsensitive))
            return QLatin1String(nome);
    }
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

QSizeF sizeInInches(const TextJob &trabalho)
{
    return {trabalho.colunas / charsPerInch(trabalho.fonte),
            double(trabalho.linhas) / linesPerInchValue(trabalho.lpp)};
}

void drawPage(QPainter &painter, const TextJob &trabalho, int indice, const QRectF &area, bool zebrada)
{
    if (indice < 0 || indice >= trabalho.paginas.size() || trabalho.linhas <= 0 || trabalho.colunas <= 0)
        return;
    const Metrica &m = metrica();
    const double celula = area.width() / trabalho.colunas;
    const double linha = area.height() / trabalho.linhas;
    // The em fills the cell's width unless that would overflow the line; then the glyphs are narrowed...
    // or widened, for the wide pitches, by the horizontal scale.
    const double em = qMin(celula / m.avanco, 0.92 * linha / m.altura);
    const double escalaY = em / kTamanhoBase;
    const double escalaX = celula / (m.avanco * kTamanhoBase);
    const double base = (linha - em * m.altura) / 2 + em * m.ascendente;

    QFont normal(m.familia);
    normal.setPixelSize(kTamanhoBase);
    normal.setKerning(false);
    normal.setHintingPreference(QFont::PreferNoHinting);
    normal.setStyleHint(QFont::TypeWriter);
    QFont negrito = normal;
    negrito.setBold(true);

    painter.save();
    if (zebrada) {
        for (int i = 1; i < trabalho.linhas; i += 2)
            painter.fillRect(QRectF(area.left(), area.top() + i * linha, area.width(), linha),
                             QColor(0xE4, 0xEE, 0xE4));
    }
    painter.setPen(Qt::black);
    const QList<GridLine> grade = trabalho.paginas.at(indice).grade(trabalho.linhas, trabalho.colunas);
    for (qsizetype i = 0; i < grade.size(); ++i) {
        const GridLine &l = grade.at(i);
        qsizetype c = 0;
        const qsizetype n = l.texto.size();
        while (c < n) {
            const bool b = l.negrito.at(c);
            qsizetype f = c;
            while (f < n && l.negrito.at(f) == b)
                ++f;
            const QString pedaco = l.texto.mid(c, f - c);
            qsizetype inicio = 0;
            while (inicio < pedaco.size() && pedaco.at(inicio) == QLatin1Char(' '))
                ++inicio;
            if (inicio < pedaco.size()) {
                painter.save();
                painter.translate(area.left() + (c + inicio) * celula, area.top() + i * linha + base);
                painter.scale(escalaX, escalaY);
                painter.setFont(b ? negrito : normal);
                painter.drawText(QPointF(0, 0), pedaco.mid(inicio).trimmed());
                painter.restore();
            }
            c = f;
        }
    }
    painter.restore();
}

bool drawJob(QPagedPaintDevice &dispositivo, const TextJob &trabalho, QString &erro,
             const std::function<bool(int pagina)> &antesDaPagina)
{
    QPainter painter;
    if (!painter.begin(&dispositivo)) {
        erro = QStringLiteral("Não foi possível iniciar a impressão.");
        return false;
    }
    const int dpiX = dispositivo.logicalDpiX();
    const int dpiY = dispositivo.logicalDpiY();
    const QSizeF pol = sizeInInches(trabalho);
    QSizeF bloco(pol.width() * dpiX, pol.height() * dpiY);
    const QRectF util(QPointF(0, 0), QSizeF(dispositivo.width(), dispositivo.height()));
    // Reduce to fit: the whole block on the page, proportions kept.
    const double fator = qMin(1.0, qMin(util.width() / bloco.width(), util.height() / bloco.height()));
    bloco *= fator;
    const QRectF area(util.topLeft(), bloco);
    for (int p = 0; p < trabalho.paginas.size(); ++p) {
        if (antesDaPagina && !antesDaPagina(p + 1)) {
            erro = QStringLiteral("Impressão cancelada.");
            painter.end();
            return false;
        }
        if (p > 0 && !dispositivo.newPage()) {
            erro = QStringLiteral("Não foi possível passar para a página %1.").arg(p + 1);
            painter.end();
            return false;
        }
        drawPage(painter, trabalho, p, area, false);
    }
    if (!painter.end()) {
        erro = QStringLiteral("A impressão não foi concluída.");
        return false;
    }
    return true;
}

bool writePdf(const TextJob &trabalho, const QString &arquivo, QString &erro)
{
    QPdfWriter pdf(arquivo);
    pdf.setCreator(QStringLiteral("Rodarezuror"));
    pdf.setTitle(trabalho.titulo);
    pdf.setResolution(600);
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                                  QPageLayout::Millimeter));
    if (!drawJob(pdf, trabalho, erro)) {
        erro = QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(arquivo, erro);
        return false;
    }
    return true;
}
