/*
 * Turns a text file's raw bytes into text and splits it into lines. decodeTextFile checks for a
 * byte-order mark, then tries strict UTF-8 and falls back to Windows-1252 when that fails.
 * fileLines cuts the decoded text on any of the three line endings.
 */
#include "common/TextFile.h"

#include "common/Windows1252.h"

#include <QByteArrayView>
#include <QStringDecoder>

QString decodeTextFile(const QByteArray &bytes)
{
    const QByteArrayView all(bytes);
    if (all.startsWith("\xFF\xFE") || all.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(all.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE
                                                        : QStringConverter::Utf16BE);
        return utf16.decode(all.sliced(2));
    }
    const QByteArrayView body = all.startsWith("\xEF\xBB\xBF") ? all.sliced(3) : all;
    // Stateless, so an incomplete sequence at the end counts as an error and the whole body goes
    // to Windows-1252.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(body);
    if (!utf8.hasError())
        return text;
    return fromWindows1252(body.toByteArray());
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
        // A CR followed by LF is one line end. For example, "a\r\nb\n" gives "a" and "b", and
        // "a\r\rb" gives "a", "" and "b".
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}
