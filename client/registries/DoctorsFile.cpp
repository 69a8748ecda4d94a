/*
 * Reads the professionals' import file in three steps, each taking the output of the one before:
 * bytes to text, text to lines, one line to its code, name and council number.
 */
#include "client/registries/DoctorsFile.h"

#include "common/Windows1252.h"
#include "common/uFuncoes.h"

#include <QStringDecoder>

QString decodeTextFile(const QByteArray &bytes)
{
    // Stateless, so hasError covers the whole buffer, and one invalid byte sends all of it to
    // Windows-1252.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError())
        return fromWindows1252(bytes);
    // The byte-order mark is removed only from text that decoded as UTF-8.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

QStringList fileLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(text.mid(start, i - start));
        // Example: "a\r\nb\n\nc" gives "a", "b", "" and "c"; CR then LF ends one line, while
        // "\r\r" ends two.
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // After a trailing line end, start equals the size, so no empty last line is added.
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

DoctorLine splitDoctorLine(const QString &line)
{
    QString rest = line;
    QString token;
    DoctorLine d;
    d.code = SoNumeros(Apara(ExtraiToken(rest, QStringLiteral(";"), token)), false);
    d.name = Esquerda(Apara(ExtraiToken(rest, QStringLiteral(";"), token)), 40);
    d.crm = Esquerda(Apara(ExtraiToken(rest, QStringLiteral(";"), token)), 20);
    return d;
}
