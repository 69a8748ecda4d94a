/*
 * Holds the process-wide addend list, which starts from the built-in defaults on first use. set
 * replaces the list, parse and format convert to and from the comma-separated settings form.
 */
#include "common/PasswordAddends.h"

#include <QStringList>

namespace {
QList<int> &active()
{
    static QList<int> values = PasswordAddends::defaults();
    return values;
}
} // namespace

namespace PasswordAddends {

QList<int> defaults()
{
    return {7, 3, 11, 5, 13, 2};
}

QList<int> current()
{
    return active();
}

void set(const QList<int> &addends)
{
    // An empty list restores the defaults, so the active list is never empty.
    active() = addends.isEmpty() ? defaults() : addends;
}

// All or nothing: addends changes only when every part parses. For example, "7, 3,11" gives
// {7,3,11}, while "7,,3" fails on its empty part and "0,5" fails on the 0.
bool parse(const QString &text, QList<int> &addends)
{
    QList<int> read;
    const QStringList parts = text.split(QLatin1Char(','));
    for (const QString &part : parts) {
        bool ok = false;
        const int value = part.trimmed().toInt(&ok);
        if (!ok || value < 1 || value > 255)
            return false;
        read.append(value);
    }
    if (read.isEmpty())
        return false;
    addends = read;
    return true;
}

QString format(const QList<int> &addends)
{
    QStringList parts;
    for (int value : addends)
        parts.append(QString::number(value));
    return parts.join(QLatin1Char(','));
}

} // namespace PasswordAddends
