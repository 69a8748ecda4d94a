/*
 * Reads the file once (at most the first 1 MiB), decodes the whole text, then walks it line by
 * line. While walking it tracks whether the last section header matched the wanted section, and it
 * returns the unquoted value of the first matching key it meets inside such a section.
 */
#include "updater/ProfileIni.h"

#include "common/TextFile.h"

#include <QFile>

#include <memory>

namespace {

// Settings files are a few hundred bytes; anything far larger is not one.
constexpr qint64 kMaxIniSize = 1 << 20;

// Strips one pair of quotes only when both ends hold the same quote character: 'abc' gives abc,
// while "abc' and a lone " come back unchanged, since a single character cannot be both ends.
QString unquote(const QString &value)
{
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

} // namespace

QString LerIni(const QString &path, const QString &key, const QString &section)
{
    // The file object goes away on every path out, a failed read included.
    auto file = std::make_unique<QFile>(path);
    // A file that cannot be opened gives the same empty result as a missing section or key.
    if (!file->open(QIODevice::ReadOnly))
        return {};
    const QByteArray raw = file->read(kMaxIniSize);
    // The file is closed before parsing starts, so it is not held open during the scan.
    file.reset();

    const QString text = decodeTextFile(raw);
    bool inSection = false;
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.front() == QLatin1Char(';'))
            continue;
        if (line.front() == QLatin1Char('[')) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            // When there is no "]" the length is -1, so the name runs to the line's end:
            // "[Configuracao" names Configuracao. For "[ Config ]x", close is 8, so mid(1, 7)
            // gives " Config ", which is trimmed to Config.
            const QStringView name = line.mid(1, close < 0 ? -1 : close - 1).trimmed();
            // Each header sets the flag afresh, so a later header with the same name re-enters the
            // section; the early return below keeps the first occurrence.
            inSection = name.compare(section.trimmed(), Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        if (line.left(eq).trimmed().compare(key.trimmed(), Qt::CaseInsensitive) == 0)
            return unquote(line.mid(eq + 1).trimmed().toString());
    }
    return {};
}
