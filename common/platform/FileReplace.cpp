/*
 * Clears what updates left beside a target: files named after the target's name plus a dot, ending
 * in .antigo or .novo. The folder is listed by those two endings, then each name is checked for
 * the prefix without regard to case.
 */
#include "common/platform/FileReplace.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace platform {

void removeReplaceLeftovers(const QString &target)
{
    const QFileInfo info(target);
    const QString prefix = info.fileName() + QLatin1Char('.');
    // An empty file name (a target ending in a separator) leaves only "."; nothing is matched
    // then.
    if (prefix.size() < 2)
        return;
    const QDateTime recent = QDateTime::currentDateTimeUtc().addSecs(qint64(-10) * 60);
    // Matched by hand: the target's name may hold characters that a name filter reads as wildcards.
    const QFileInfoList found =
        info.dir().entryInfoList({QStringLiteral("*.antigo"), QStringLiteral("*.novo")}, QDir::Files);
    for (const QFileInfo &leftover : found) {
        const QString name = leftover.fileName();
        if (!name.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        // A .novo file written in the last ten minutes is kept. A file whose removal fails, for
        // example because it is in use, is left silently.
        if (name.endsWith(QStringLiteral(".novo"), Qt::CaseInsensitive) &&
            leftover.lastModified().toUTC() > recent)
            continue;
        QFile::remove(leftover.absoluteFilePath());
    }
}

} // namespace platform
