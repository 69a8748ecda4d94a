/*
 * Converts the pitch and line-spacing settings to per-inch numbers and lays each page's placed
 * texts onto a fixed grid of characters and weights, which comoTexto prints as plain text.
 */
#include "PaginaTexto.h"

double CaracteresPorPolegada(FonteTamanho fonte)
{
    switch (fonte) {
    case FonteTamanho::S05cpp:
        return 5.0;
    case FonteTamanho::S10cpp:
        return 10.0;
    case FonteTamanho::S12cpp:
        return 12.0;
    case FonteTamanho::S17cpp:
        return 17.14;
    case FonteTamanho::S20cpp:
        return 20.0;
    }
    // Reached only for a value outside the listed pitches.
    return 10.0;
}

int LinhasPorPolegadaValor(LinhasPorPolegada lpp)
{
    return lpp == LinhasPorPolegada::Oito ? 8 : 6;
}

QList<LinhaGrade> PaginaTexto::grade(int linhas, int colunas) const
{
    linhas = qMax(0, linhas);
    colunas = qMax(0, colunas);
    QList<LinhaGrade> out(linhas);
    for (LinhaGrade &l : out) {
        l.texto = QString(colunas, QLatin1Char(' '));
        l.negrito = QList<bool>(colunas, false);
    }
    // Texts are applied in order, so a later text overwrites earlier characters in the same cells.
    for (const TextoNaPagina &t : textos) {
        if (t.linha < 1 || t.linha > linhas)
            continue;
        LinhaGrade &l = out[t.linha - 1];
        for (qsizetype i = 0; i < t.texto.size(); ++i) {
            // Positions count from 1. Characters left of the first column are skipped and those
            // past the last are dropped: column 0 with "ABC" puts B and C in the first two cells.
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

QString TrabalhoTexto::comoTexto() const
{
    QString out;
    for (qsizetype p = 0; p < paginas.size(); ++p) {
        out += QStringLiteral("<<< pagina %1 >>>\n").arg(p + 1);
        const QList<LinhaGrade> g = paginas.at(p).grade(linhas, colunas);
        for (const LinhaGrade &l : g) {
            qsizetype fim = l.texto.size();
            // Trailing blanks are cut from each line.
            while (fim > 0 && l.texto.at(fim - 1) == QLatin1Char(' '))
                --fim;
            out += QStringView(l.texto).left(fim);
            out += QLatin1Char('\n');
        }
    }
    return out;
}
