/*
 * Reads an executed QSqlQuery into a QueryResult in two passes. First, readColumns types each
 * column from the driver: through SQLite's declared type when the backend is SQLite, otherwise
 * from Qt's metatype. Next, readResult collects every row as the driver returns it, feeding each
 * value to an optional ReplyLimit. Then it goes column by column, inferring a type for undeclared
 * columns and converting every value with convertValue. dateKey and parseDate read dates in both
 * wire forms, and convertValue relies on them for date columns.
 */
#include "standins/dataserver/ResultReading.h"

#include "standins/dataserver/SqliteHelpers.h"
#include "standins/dataserver/StatementLimits.h"

#include <QDateTime>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <limits>

namespace {

// Any metatype not listed, strings included, falls back to Text.
QueryResult::Type qtType(QMetaType::Type t)
{
    switch (t) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UInt:
        return QueryResult::Type::Integer;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return QueryResult::Type::Integer64;
    case QMetaType::Double:
    case QMetaType::Float:
        return QueryResult::Type::Real;
    case QMetaType::Bool:
        return QueryResult::Type::Boolean;
    case QMetaType::QDate:
        return QueryResult::Type::Date;
    case QMetaType::QTime:
        return QueryResult::Type::Time;
    case QMetaType::QDateTime:
        return QueryResult::Type::DateTime;
    default:
        return QueryResult::Type::Text;
    }
}

// A column without a declared type (an expression): typed by what its values hold.
QueryResult::Type inferType(const QList<QVariantList> &rows, int column)
{
    // One pass over the rows with five flags, each of which can only go from true to false. Nulls
    // are skipped entirely, so a column holding only nulls leaves seen false and becomes Text.
    bool seen = false;
    bool allIntegers = true;
    bool fits32 = true;
    bool allNumbers = true;
    bool allDates = true;
    for (const QVariantList &row : rows) {
        const QVariant &v = row.at(column);
        if (v.isNull())
            continue;
        seen = true;
        const int t = v.typeId();
        const bool isInteger = t == QMetaType::LongLong || t == QMetaType::Int;
        allIntegers = allIntegers && isInteger;
        // The 32-bit range is tested only on integer values, so a Double never clears fits32.
        if (isInteger) {
            const qlonglong n = v.toLongLong();
            fits32 =
                fits32 && n >= std::numeric_limits<qint32>::min() && n <= std::numeric_limits<qint32>::max();
        }
        allNumbers = allNumbers && (isInteger || t == QMetaType::Double);
        if (t == QMetaType::QString) {
            const QString s = v.toString();
            // A date text needs exactly ten characters with a dash at index 4, and must also parse
            // as ISO. A ten-character text with that dash that Qt rejects keeps the column Text.
            allDates = allDates && s.size() == 10 && s.at(4) == QLatin1Char('-') &&
                       QDate::fromString(s, Qt::ISODate).isValid();
        } else {
            allDates = false;
        }
    }
    // The checks run from narrowest to widest: every integer column also passes allNumbers, so
    // integers must be tested first. A column holding 1 and 2.5 fails allIntegers and becomes
    // Real.
    if (!seen)
        return QueryResult::Type::Text;
    if (allIntegers)
        return fits32 ? QueryResult::Type::Integer : QueryResult::Type::Integer64;
    if (allNumbers)
        return QueryResult::Type::Real;
    // SQLite's current_date and date() give ISO text; such a column is a date column.
    if (allDates)
        return QueryResult::Type::Date;
    return QueryResult::Type::Text;
}

} // namespace

int dateKey(const char *text, int size)
{
    // Reads k decimal digits starting at index i. A non-digit, or running past size, gives -1,
    // which rejects the whole text.
    auto digits = [&](int i, int k) {
        int v = 0;
        for (int j = i; j < i + k; ++j) {
            if (j >= size || text[j] < '0' || text[j] > '9')
                return -1;
            v = v * 10 + (text[j] - '0');
        }
        return v;
    };
    int a = -1;
    int m = -1;
    int d = -1;
    // Only the separator positions choose the form: dashes at indexes 4 and 7 mean ISO, slashes at
    // 2 and 5 mean month/day/year. Anything after the tenth character is ignored, and month and
    // day ranges are not checked here.
    if (size >= 10 && text[4] == '-' && text[7] == '-') {
        a = digits(0, 4), m = digits(5, 2), d = digits(8, 2);
    } else if (size >= 10 && text[2] == '/' && text[5] == '/') {
        m = digits(0, 2), d = digits(3, 2), a = digits(6, 4);
    }
    if (a < 0 || m < 0 || d < 0)
        return -1;
    // Year, month and day sit in separate decimal places, so keys compare in calendar order. Month
    // 13 still yields a key; it is rejected only when a QDate is built from it.
    return a * 10000 + m * 100 + d;
}

QDate parseDate(const QString &text)
{
    const QByteArray b = text.trimmed().toLatin1();
    const int k = dateKey(b.constData(), static_cast<int>(b.size()));
    if (k < 0)
        return QDate();
    // Splits the key back into its places. QDate validates the ranges, so an impossible month or
    // day gives an invalid date, which convertValue turns into null.
    return QDate(k / 10000, (k / 100) % 100, k % 100);
}

bool needsParsing(QueryResult::Type type)
{
    return type == QueryResult::Type::Date || type == QueryResult::Type::Time ||
           type == QueryResult::Type::DateTime;
}

QVariant convertValue(const QVariant &v, QueryResult::Type type)
{
    // SQL NULL stays null under every type.
    if (v.isNull())
        return QVariant();
    switch (type) {
    // The numeric and text branches convert with QVariant's to* functions, which give 0 on text
    // that does not parse. Only the date and time branches turn unparsable text into null.
    case QueryResult::Type::Integer:
        return QVariant(v.toInt());
    case QueryResult::Type::Integer64:
        return QVariant(v.toLongLong());
    case QueryResult::Type::Real:
        return QVariant(v.toDouble());
    case QueryResult::Type::Boolean:
        return QVariant(v.toBool());
    case QueryResult::Type::Date: {
        if (v.typeId() == QMetaType::QDate)
            return v;
        if (v.typeId() == QMetaType::QDateTime)
            return QVariant(v.toDateTime().date());
        const QDate d = parseDate(v.toString());
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case QueryResult::Type::Time: {
        if (v.typeId() == QMetaType::QTime)
            return v;
        // Time and DateTime accept only ISO text; the month/day/year form is read for plain dates
        // alone.
        QTime t = QTime::fromString(v.toString(), Qt::ISODate);
        return t.isValid() ? QVariant(t) : QVariant();
    }
    case QueryResult::Type::DateTime: {
        if (v.typeId() == QMetaType::QDateTime)
            return v;
        QDateTime t = QDateTime::fromString(v.toString(), Qt::ISODate);
        return t.isValid() ? QVariant(t) : QVariant();
    }
    case QueryResult::Type::Text:
        return QVariant(v.toString());
    }
    return v;
}

QList<QueryResult::Column> readColumns(QSqlQuery &query, ServerConfig::Backend backend, QList<bool> &declared)
{
    QList<QueryResult::Column> columns;
    const QSqlRecord rec = query.record();
    const int n = rec.count();
    // Every column starts as declared; only an SQLite column whose statement gives no known type
    // is marked otherwise.
    declared = QList<bool>(n, true);
    sqlite3_stmt *stmt = backend == ServerConfig::Backend::Sqlite ? sqliteStatement(query) : nullptr;
    for (int i = 0; i < n; ++i) {
        QueryResult::Column c;
        const QSqlField f = rec.field(i);
        c.name = f.name();
        if (stmt) {
            bool known = false;
            c.type = sqliteDeclaredType(stmt, i, known, c.size);
            declared[i] = known;
        } else {
            // PostgreSQL folds unquoted names to lower case; the client's SQL names everything in capitals.
            c.name = c.name.toUpper();
            c.type = qtType(static_cast<QMetaType::Type>(f.metaType().id()));
            // A size is kept only for text columns whose driver length is positive; otherwise it
            // stays 0, meaning unknown.
            if (c.type == QueryResult::Type::Text && f.length() > 0)
                c.size = f.length();
        }
        columns.append(c);
    }
    return columns;
}

QueryResult readResult(QSqlQuery &query, ServerConfig::Backend backend, ReplyLimit *limit)
{
    QueryResult r;
    QList<bool> declared;
    r.columns = readColumns(query, backend, declared);
    const int n = int(r.columns.size());
    // Values are stored raw and converted only after all rows are read, because an undeclared
    // column's type is inferred from every row. The limit therefore counts the raw values.
    while (query.next()) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i) {
            row.append(query.value(i));
            if (limit)
                limit->add(row.constLast());
        }
        r.rows.append(std::move(row));
    }
    for (int i = 0; i < n; ++i) {
        QueryResult::Column &c = r.columns[i];
        if (!declared.at(i))
            c.type = inferType(r.rows, i);
        // Conversion replaces each value in place, so afterwards every non-null value holds its
        // column's type.
        for (QVariantList &row : r.rows)
            row[i] = convertValue(row.at(i), c.type);
    }
    return r;
}
