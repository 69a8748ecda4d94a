/*
 * Turns a settings-file name into an absolute path under the given folder, giving an empty string
 * when the name is empty, rooted, ends in a separator, or has a ".", "..", colon or
 * control-character part.
 */
#include "updater/UpdateTarget.h"

#include <QDir>
#include <QRegularExpression>
#include <QStringList>

QString resolveTargetPath(const QString &folder, const QString &name)
{
    if (name.isEmpty() || folder.isEmpty())
        return {};
    if (name.front() == QLatin1Char('/') || name.front() == QLatin1Char('\\'))
        return {};
    static const QRegularExpression kSeparators(QStringLiteral("[/\\\\]"));
    // Empty parts are dropped, so "a//b" becomes "a/b".
    const QStringList parts = name.split(kSeparators, Qt::SkipEmptyParts);
    if (parts.isEmpty() || name.back() == QLatin1Char('/') || name.back() == QLatin1Char('\\'))
        return {};
    for (const QString &part : parts) {
        // ":" would name a drive or an alternate data stream on the system the file comes from.
        if (part == QLatin1String(".") || part == QLatin1String("..") || part.contains(QLatin1Char(':')))
            return {};
        for (const QChar c : part) {
            if (c.unicode() < 0x20)
                return {};
        }
    }
    // cleanPath only tidies separators here, since no ".." part survives the loop.
    return QDir::cleanPath(QDir(folder).absolutePath() + QLatin1Char('/') + parts.join(QLatin1Char('/')));
}
