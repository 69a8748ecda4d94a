// The in-memory table's value conversions: typed reads of a field, values normalised to their column's type
// on the way in, and their text on the way out.
#include "wireformat/MemTable.h"

#include "wireformat/ServerError.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Only decodes the UTF-8 literal; no translation is looked up.
QString tr(const char *text)
{
    return QString::fromUtf8(text);
}

// The date given to a Time value when toDateTime turns it into a date-time.
const QDate kZeroDate(1899, 12, 30);

// The text is trimmed, then the day-first patterns are tried from the most precise down, so text
// with hours and minutes but no seconds fails the first pattern and matches the second. ISO
// date-time and ISO date forms come after them.
QDateTime dateTimeFromText(const QString &text)
{
    const QString t = text.trimmed();
    for (const char *format : {"dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm", "dd/MM/yyyy"}) {
        QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(format));
        if (dt.isValid())
            return dt;
    }
    QDateTime iso = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (iso.isValid())
        return QDateTime(iso.date(), iso.time());
    const QDate d = QDate::fromString(t, Qt::ISODate);
    if (d.isValid())
        return QDateTime(d, QTime(0, 0));
    return {};
}

// Throws a ServerError naming the value and the target type; [[noreturn]] lets the switch branches
// that call it end without a return.
[[noreturn]] void conversionError(const QVariant &value, FieldType type)
{
    throw ServerError(
        tr("Valor '%1' não pode ser convertido para %2.").arg(value.toString(), fieldTypeName(type)));
}

} // namespace

// Values outside the listed enumerators give "?".
QString fieldTypeName(FieldType type)
{
    switch (type) {
    case FieldType::String:
        return QStringLiteral("String");
    case FieldType::Integer:
        return QStringLiteral("Integer");
    case FieldType::LargeInt:
        return QStringLiteral("LargeInt");
    case FieldType::Float:
        return QStringLiteral("Float");
    case FieldType::Boolean:
        return QStringLiteral("Boolean");
    case FieldType::Date:
        return QStringLiteral("Date");
    case FieldType::Time:
        return QStringLiteral("Time");
    case FieldType::DateTime:
        return QStringLiteral("DateTime");
    case FieldType::Blob:
        return QStringLiteral("Blob");
    case FieldType::Memo:
        return QStringLiteral("Memo");
    }
    return QStringLiteral("?");
}

// ---- typed reads of a value of a column

qint32 MemTable::toInteger(const QVariant &value, FieldType type)
{
    // Goes through toLargeInt and then checks the 32-bit range, so a value of 3000000000 from any
    // source type throws.
    const qint64 v = toLargeInt(value, type);
    if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
        conversionError(value, FieldType::Integer);
    return qint32(v);
}

qint64 MemTable::toLargeInt(const QVariant &v, FieldType type)
{
    // A null value reads as 0 for every type.
    if (!v.isValid())
        return 0;
    switch (type) {
    case FieldType::Integer:
    case FieldType::LargeInt:
        return v.toLongLong();
    case FieldType::Boolean:
        return v.toBool() ? 1 : 0;
    case FieldType::Float: {
        const double d = v.toDouble();
        // Non-finite values and those beyond about ±9.2e18 are refused, which keeps llround inside
        // the qint64 range; 2.5 rounds away from zero to 3.
        if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
            conversionError(v, FieldType::LargeInt);
        return std::llround(d);
    }
    case FieldType::String:
    case FieldType::Memo: {
        bool ok = false;
        // The whole trimmed text must parse, so " 42 " gives 42 and "42a" throws.
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        if (!ok)
            conversionError(v, FieldType::Integer);
        return n;
    }
    // Date, Time, DateTime and Blob have no integer reading and throw.
    default:
        conversionError(v, FieldType::Integer);
    }
}

double MemTable::toFloat(const QVariant &v, FieldType type)
{
    if (!v.isValid())
        return 0.0;
    switch (type) {
    case FieldType::Integer:
    case FieldType::LargeInt:
    case FieldType::Float:
        return v.toDouble();
    case FieldType::String:
    case FieldType::Memo: {
        bool ok = false;
        QString t = v.toString().trimmed();
        // A decimal comma becomes a point before parsing, so "1,5" reads as 1.5.
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        const double d = t.toDouble(&ok);
        if (!ok)
            conversionError(v, FieldType::Float);
        return d;
    }
    default:
        conversionError(v, FieldType::Float);
    }
}

bool MemTable::toBoolean(const QVariant &v, FieldType type)
{
    if (!v.isValid())
        return false;
    switch (type) {
    case FieldType::Boolean:
        return v.toBool();
    case FieldType::Integer:
    case FieldType::LargeInt:
        return v.toLongLong() != 0;
    case FieldType::String:
    case FieldType::Memo: {
        const QString t = v.toString().trimmed();
        // Only "true" and "false" in any case, or "1" and "0", are accepted; "yes" throws.
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1"))
            return true;
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || t == QLatin1String("0"))
            return false;
        // conversionError never returns, so control cannot fall through into the default branch.
        conversionError(v, FieldType::Boolean);
    }
    default:
        conversionError(v, FieldType::Boolean);
    }
}

QDateTime MemTable::toDateTime(const QVariant &v, FieldType type)
{
    if (!v.isValid())
        return {};
    switch (type) {
    case FieldType::DateTime:
        // Returned with whatever time spec the stored QDateTime carries.
        return v.toDateTime();
    case FieldType::Date:
        return QDateTime(v.toDate(), QTime(0, 0));
    case FieldType::Time:
        return QDateTime(kZeroDate, v.toTime());
    case FieldType::String:
    case FieldType::Memo: {
        QDateTime dt = dateTimeFromText(v.toString());
        if (!dt.isValid())
            conversionError(v, FieldType::DateTime);
        return dt;
    }
    default:
        conversionError(v, FieldType::DateTime);
    }
}

// ---- conversions on the way in and out

QVariant MemTable::normalized(const QVariant &value, FieldType type)
{
    // Both an invalid QVariant and a typed null come out as an invalid QVariant, which is how a
    // null cell is stored.
    if (!value.isValid() || value.isNull())
        return {};
    QVariant v = value;
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
        // Byte arrays are decoded as UTF-8 rather than left to QVariant's own conversion.
        if (v.typeId() == QMetaType::QByteArray)
            return QString::fromUtf8(v.toByteArray());
        if (v.typeId() != QMetaType::QString && !v.convert(QMetaType(QMetaType::QString)))
            conversionError(value, type);
        return v;
    case FieldType::Integer: {
        bool ok = false;
        const qint64 n =
            v.typeId() == QMetaType::QString ? v.toString().trimmed().toLongLong(&ok) : v.toLongLong(&ok);
        if (!ok || n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max())
            conversionError(value, type);
        return QVariant(qint32(n));
    }
    case FieldType::LargeInt: {
        bool ok = false;
        const qint64 n =
            v.typeId() == QMetaType::QString ? v.toString().trimmed().toLongLong(&ok) : v.toLongLong(&ok);
        if (!ok)
            conversionError(value, type);
        return QVariant(n);
    }
    case FieldType::Float: {
        bool ok = false;
        // Unlike toFloat, no comma is replaced here, so text with a decimal comma goes straight to
        // QVariant's conversion.
        const double d = v.toDouble(&ok);
        if (!ok)
            conversionError(value, type);
        return QVariant(d);
    }
    case FieldType::Boolean:
        // Text accepts the same words as toBoolean; other types go through QVariant's conversion
        // to bool.
        if (v.typeId() == QMetaType::QString) {
            const QString t = v.toString().trimmed();
            if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1"))
                return QVariant(true);
            if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || t == QLatin1String("0"))
                return QVariant(false);
            conversionError(value, type);
        }
        if (!v.convert(QMetaType(QMetaType::Bool)))
            conversionError(value, type);
        return v;
    case FieldType::Date: {
        QDate d;
        // A date-time keeps only its date, and text is parsed by dateTimeFromText, so a day-first
        // date with a time is accepted and the time dropped.
        if (v.typeId() == QMetaType::QDateTime)
            d = v.toDateTime().date();
        else if (v.typeId() == QMetaType::QString)
            d = dateTimeFromText(v.toString()).date();
        else
            d = v.toDate();
        if (!d.isValid())
            conversionError(value, type);
        return QVariant(d);
    }
    case FieldType::Time: {
        QTime t;
        if (v.typeId() == QMetaType::QDateTime)
            t = v.toDateTime().time();
        else if (v.typeId() == QMetaType::QString)
            t = QTime::fromString(v.toString().trimmed(), Qt::ISODateWithMs);
        else
            t = v.toTime();
        if (!t.isValid())
            conversionError(value, type);
        return QVariant(t);
    }
    case FieldType::DateTime: {
        QDateTime dt;
        // A plain QDate becomes midnight of that day; text goes through the same parser that
        // toDateTime uses.
        if (v.typeId() == QMetaType::QDate)
            dt = QDateTime(v.toDate(), QTime(0, 0));
        else if (v.typeId() == QMetaType::QString)
            dt = dateTimeFromText(v.toString());
        else
            dt = v.toDateTime();
        if (!dt.isValid())
            conversionError(value, type);
        // Held without a zone (as Qt::UTC, same fields): no time-zone lookups when loading thousands of rows.
        return QVariant(QDateTime(dt.date(), dt.time(), Qt::UTC));
    }
    case FieldType::Blob:
        // Text is stored as its UTF-8 bytes.
        if (v.typeId() == QMetaType::QString)
            return v.toString().toUtf8();
        if (!v.convert(QMetaType(QMetaType::QByteArray)))
            conversionError(value, type);
        return v;
    }
    // Reached only for a type outside the listed cases, and returns the value unchanged.
    return v;
}

QString MemTable::textOf(const QVariant &value, FieldType type)
{
    // A null value gives an empty string for every type.
    if (!value.isValid())
        return QString();
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
        return value.toString();
    case FieldType::Integer:
    case FieldType::LargeInt:
        return QString::number(value.toLongLong());
    case FieldType::Float:
        // The shortest text that reads back as the same double, so 0.1 prints "0.1" and 1e20
        // prints "1e+20".
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case FieldType::Boolean:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Date:
        return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case FieldType::Time:
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case FieldType::DateTime: {
        // As the client's Brazilian settings show it: the time only when there is one.
        const QDateTime dt = value.toDateTime();
        // Midnight prints the date alone; any other time adds "HH:mm:ss".
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(QStringLiteral("dd/MM/yyyy"));
        return dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    case FieldType::Blob:
        // Each byte becomes one character through Latin-1.
        return QString::fromLatin1(value.toByteArray());
    }
    return value.toString();
}
