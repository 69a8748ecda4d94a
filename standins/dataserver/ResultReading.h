#pragma once

#include "standins/dataserver/QueryResult.h"
#include "standins/dataserver/ServerConfig.h"

#include <QDate>

class QSqlQuery;
class ReplyLimit;

// The columns and values of a query's result, typed as the client's data sets carry them.

// Every row of the query; with a limit, the reply's size is counted as the rows come.
QueryResult readResult(QSqlQuery &query, ServerConfig::Backend backend, ReplyLimit *limit = nullptr);
// The columns of an executed query; declared[i] is false for an SQLite column without a declared type,
// which its values type.
QList<QueryResult::Column> readColumns(QSqlQuery &query, ServerConfig::Backend backend,
                                       QList<bool> &declared);

// A value as the column's type holds it; a date, time or timestamp text is parsed (null when it is none).
QVariant convertValue(const QVariant &value, QueryResult::Type type);
// The column's values are texts parsed by convertValue.
bool needsParsing(QueryResult::Type type);

// Year, month and day of a text in either wire form (month/day/year as DataSQL writes it, and ISO
// year-month-day), as one sortable number; -1 when it is not a date.
int dateKey(const char *text, int size);
// A date in either wire form, the text trimmed.
QDate parseDate(const QString &text);
