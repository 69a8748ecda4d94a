/*
 * Parses a semicolon-separated mask notation, converts the mask to a Qt input mask, and turns
 * display text back into a value. Both conversions walk the same position list, where escapes
 * become literal positions and case directives are dropped, so display indexes match positions.
 */
#include "client/authorization/EditMask.h"

#include <QList>

namespace {

struct Position
{
    QChar character;
    bool literal = false;
};

// Mask characters that take input; every other character is a literal. "\" makes the next one literal.
bool takesInput(QChar c)
{
    return QStringLiteral("09#LlAaCc").contains(c);
}

// Mask directives that occupy no position.
bool isDirective(QChar c)
{
    return c == QLatin1Char('!') || c == QLatin1Char('>') || c == QLatin1Char('<');
}

QList<Position> positions(const QString &mask)
{
    QList<Position> list;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        // A trailing backslash with nothing after it is not an escape and becomes a literal
        // position itself.
        if (c == QLatin1Char('\\') && i + 1 < mask.size()) {
            list.append({mask.at(++i), true});
        } else if (isDirective(c)) {
            continue;
        } else {
            list.append({c, !takesInput(c)});
        }
    }
    return list;
}

} // namespace

EditMask EditMask::parse(const QString &notation)
{
    EditMask m;
    // Split on the last two unescaped ";" only; the mask itself may hold escaped ones.
    QStringList parts;
    QString current;
    for (qsizetype i = 0; i < notation.size(); ++i) {
        const QChar c = notation.at(i);
        // The escape pair is kept whole, so an escaped ";" stays in the mask text and positions()
        // later reads it as a literal.
        if (c == QLatin1Char('\\') && i + 1 < notation.size()) {
            current += c;
            current += notation.at(++i);
        } else if (c == QLatin1Char(';')) {
            parts.append(current);
            current.clear();
        } else {
            current += c;
        }
    }
    parts.append(current);
    m.mask = parts.value(0);
    if (parts.size() > 1)
        m.keepsLiterals = parts.at(1).trimmed() != QStringLiteral("0");
    // Only the first character of the third part is used; an empty third part leaves blank as it
    // was.
    if (parts.size() > 2 && !parts.at(2).isEmpty())
        m.blank = parts.at(2).at(0);
    return m;
}

QString EditMask::inputMask() const
{
    QString qt;
    for (const Position &p : positions(mask)) {
        if (p.literal) {
            qt += QLatin1Char('\\');
            qt += p.character;
            continue;
        }
        switch (p.character.unicode()) {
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
        // Only "c" reaches here, and it becomes Qt's optional any-character.
        default:
            qt += QLatin1Char('x');
            break;
        }
    }
    // For example, mask "00/00" with blank "_" gives 99\/99;_ since the slash is a literal.
    return qt + QLatin1Char(';') + blank;
}

QString EditMask::value(const QString &displayText) const
{
    const QList<Position> list = positions(mask);
    QString result;
    qsizetype lastFilled = -1;
    for (qsizetype i = 0; i < list.size(); ++i) {
        // Display text shorter than the mask counts as blank in the missing positions.
        const bool empty = i >= displayText.size() || displayText.at(i) == blank;
        if (list.at(i).literal) {
            if (keepsLiterals)
                result += list.at(i).character;
            continue;
        }
        result += empty ? QLatin1Char(' ') : displayText.at(i);
        if (!empty)
            lastFilled = result.size();
    }
    // Empty positions at the end are dropped (literals kept after the last one go with them).
    return result.left(lastFilled < 0 ? 0 : lastFilled);
}
