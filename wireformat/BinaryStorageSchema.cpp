/*
 * Holds the helpers that the binary storage layout declares: an error thrower for bad streams, the
 * stored type name for each column type, the test for large types and the conversion of day
 * numbers to dates.
 */
#include "wireformat/BinaryStorageSchema.h"

#include "wireformat/ServerError.h"

namespace binarystorage {

void malformed(const QString &why)
{
    throw ServerError(QStringLiteral("Fluxo de dados binário inválido: %1").arg(why));
}

const char *writtenDataType(FieldType type)
{
    switch (type) {
    case FieldType::String:
        return "dtWideString";
    case FieldType::Integer:
        return "dtInt32";
    case FieldType::LargeInt:
        return "dtInt64";
    case FieldType::Float:
        return "dtDouble";
    case FieldType::Boolean:
        return "dtBoolean";
    case FieldType::Date:
        return "dtDate";
    case FieldType::Time:
        return "dtTime";
    case FieldType::DateTime:
        return "dtDateTime";
    case FieldType::Blob:
        return "dtBlob";
    case FieldType::Memo:
        return "dtWideMemo";
    }
    // Reached only for a value outside the listed types; it falls back to wide string.
    return "dtWideString";
}

bool isLargeType(FieldType type)
{
    return type == FieldType::Blob || type == FieldType::Memo;
}

// One less than the Julian day of 0001-01-01, so day 1 maps to that date and day 2 to 0001-01-02.
const qint64 kJulianOfDayZero = QDate(1, 1, 1).toJulianDay() - 1;

QDate dateFromDayNumber(qint64 day)
{
    return QDate::fromJulianDay(kJulianOfDayZero + day);
}

} // namespace binarystorage
