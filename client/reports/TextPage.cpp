#include "client/reports/TextPage.h"

double charsPerInch(FontPitch fonte)
{
    switch (fonte) {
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
    return 10.0;
}

int linesPerInchValue(LinesPerInch lpp)
{
    return lpp == LinesPerInch::Oito ? 8 : 6;
}

QList<GridLine> TextPage::grade(int linhas, int colunas) const
{
    linhas = qMax(0, linhas);
    colunas = qMax(0, colunas);
    QList<GridLine> out(linhas);
    for (GridLine &l : out) {
        l.texto = QString(colunas, QLatin1Char(' '));
        l.negrito = QList<bool>(colunas, false);
    }
    for (const PageText &t : textos) {
        if (t.linha < 1 || t.linha > linhas)
            continue;
        GridLine &l = out[t.linha - 1];
        for (qsizetype i = 0; i < t.texto.size(); ++i) {
            const qsizetype c = t.coluna - 1 + i;
            if (c < 0)
                continue;
            if (c >= colunas)
                break;
            l.texto[c] = t.texto.at(i);
            l.negrito[c] = t.negrito;
        }
    }
    return out;
}

QString TextJob::comoTexto() const
{
    QString out;
    for (qsizetype p = 0; p < paginas.size(); ++p) {
        out += QStringLiteral("<<< pagina %1 >>>\n").arg(p + 1);
        const QList<GridLine> g = paginas.at(p).grade(linhas, colunas);
        for (const GridLine &l : g) {
            qsizetype fim = l.texto.size();
            while (fim > 0 && l.texto.at(fim - 1) == QLatin1Char(' '))
                --fim;
            out += QStringView(l.texto).left(fim);
            out += QLatin1Char('\n');
        }
    }
    return out;
}
