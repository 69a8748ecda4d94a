#include "updater/ProfileIni.h"

#include "common/Windows1252.h"

#include <QFile>
#include <QStringDecoder>

#include <memory>

namespace {

// Settings files are a few hundred bytes; anything far larger is not one.
constexpr qint64 kMaxIniSize = 1 << 20;

QString decodeIni(const QByteArray &raw)
{
    if (raw.startsWith("\xFF\xFE") || raw.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(QStringConverter::Utf16);
        return utf16(raw);
    }
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8(raw);
    if (!utf8.hasError())
        return text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text;
    return fromWindows1252(raw);
}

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

QString LerIni(const QString &arquivo, const QString &chave, const QString &secao)
{
    // The file object goes away on every path out, a failed read included.
    auto file = std::make_unique<QFile>(arquivo);
    if (!file->open(QIODevice::ReadOnly))
        return {};
    const QByteArray raw = file->read(kMaxIniSize);
    file.reset();

    const QString text = decodeIni(raw);
    bool inSection = false;
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.front() == QLatin1Char(';'))
            continue;
        if (line.front() == QLatin1Char('[')) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            const QStringView name = line.mid(1, close < 0 ? -1 : close - 1).trimmed();
            inSection = name.compare(secao.trimmed(), Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        if (line.left(eq).trimmed().compare(chave.trimmed(), Qt::CaseInsensitive) == 0)
            return unquote(line.mid(eq + 1).trimmed().toString());
    }
    return {};
}
