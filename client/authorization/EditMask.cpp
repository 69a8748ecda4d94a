#include "client/authorization/EditMask.h"

#include <QList>

namespace {

struct Posicao
{
    QChar caractere;
    bool literal = false;
};

// Mask characters that take input; every other character is a literal. "\" makes the next one literal.
bool ehEntrada(QChar c)
{
    return QStringLiteral("09#LlAaCc").contains(c);
}

// Mask directives that occupy no position.
bool ehDiretiva(QChar c)
{
    return c == QLatin1Char('!') || c == QLatin1Char('>') || c == QLatin1Char('<');
}

QList<Posicao> posicoes(const QString &mascara)
{
    QList<Posicao> lista;
    for (qsizetype i = 0; i < mascara.size(); ++i) {
        const QChar c = mascara.at(i);
        if (c == QLatin1Char('\\') && i + 1 < mascara.size()) {
            lista.append({mascara.at(++i), true});
        } else if (ehDiretiva(c)) {
            continue;
        } else {
            lista.append({c, !ehEntrada(c)});
        }
    }
    return lista;
}

} // namespace

EditMask EditMask::analisa(const QString &notacao)
{
    EditMask m;
    // Split on the last two unescaped ";" only; the mask itself may hold escaped ones.
    QStringList partes;
    QString atual;
    for (qsizetype i = 0; i < notacao.size(); ++i) {
        const QChar c = notacao.at(i);
        if (c == QLatin1Char('\\') && i + 1 < notacao.size()) {
            atual += c;
            atual += notacao.at(++i);
        } else if (c == QLatin1Char(';')) {
            partes.append(atual);
            atual.clear();
        } else {
            atual += c;
        }
    }
    partes.append(atual);
    m.mascara = partes.value(0);
    if (partes.size() > 1)
        m.guardaLiterais = partes.at(1).trimmed() != QStringLiteral("0");
    if (partes.size() > 2 && !partes.at(2).isEmpty())
        m.branco = partes.at(2).at(0);
    return m;
}

QString EditMask::inputMask() const
{
    QString qt;
    for (const Posicao &p : posicoes(mascara)) {
        if (p.literal) {
            qt += QLatin1Char('\\');
            qt += p.caractere;
            continue;
        }
        switch (p.caractere.unicode()) {
        case '0':
            qt += QLatin1Char('9'); // required digit
            break;
        case '9':
        case '#':
            qt += QLatin1Char('0'); // optional digit
            break;
        case 'L':
            qt += QLatin1Char('A');
            break;
        case 'l':
            qt += QLatin1Char('a');
            break;
        case 'A':
            qt += QLatin1Char('N');
            break;
        case 'a':
            qt += QLatin1Char('n');
            break;
        case 'C':
            qt += QLatin1Char('X');
            break;
        default:
            qt += QLatin1Char('x');
            break;
        }
    }
    return qt + QLatin1Char(';') + branco;
}

QString EditMask::valor(const QString &displayText) const
{
    const QList<Posicao> lista = posicoes(mascara);
    QString resultado;
    qsizetype ultimaPreenchida = -1;
    for (qsizetype i = 0; i < lista.size(); ++i) {
        const bool vazia = i >= displayText.size() || displayText.at(i) == branco;
        if (lista.at(i).literal) {
            if (guardaLiterais)
                resultado += lista.at(i).caractere;
            continue;
        }
        resultado += vazia ? QLatin1Char(' ') : displayText.at(i);
        if (!vazia)
            ultimaPreenchida = resultado.size();
    }
    // Empty positions at the end are dropped (literals kept after the last one go with them).
    return resultado.left(ultimaPreenchida < 0 ? 0 : ultimaPreenchida);
}
