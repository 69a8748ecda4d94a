#include "standins/dataserver/SqliteHelpers.h"

#include "standins/dataserver/ResultReading.h"
#include "standins/dataserver/StatementLimits.h"
#include "wireformat/BinaryStorageWriter.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>

#include <sqlite3.h>

#include <cstring>

namespace {

thread_local int t_serverStatements = 0;

// Collation of date columns on SQLite: the client writes dates month/day/year, stored ones are ISO; both
// compare as dates. Texts that are not dates fall back to byte order, after every date.
int compareDates(void * /*context*/, int n1, const void *v1, int n2, const void *v2)
{
    const auto *a = static_cast<const char *>(v1);
    const auto *b = static_cast<const char *>(v2);
    const int ka = dateKey(a, n1);
    const int kb = dateKey(b, n2);
    if (ka >= 0 && kb >= 0)
        return ka < kb ? -1 : (ka > kb ? 1 : 0);
    if (ka >= 0)
        return -1;
    if (kb >= 0)
        return 1;
    const int r = std::memcmp(a, b, static_cast<size_t>(std::min(n1, n2)));
    return r != 0 ? r : (n1 < n2 ? -1 : (n1 > n2 ? 1 : 0));
}

// Statements from the wire may read and change rows, nothing else: no schema changes, no other database
// files, no pragmas, no transactions left open across requests, no function that hands out or takes
// addresses inside this process.
int authorizeClient(void * /*context*/, int action, const char * /*target*/, const char *functionName,
                    const char * /*database*/, const char * /*trigger*/)
{
    switch (action) {
    case SQLITE_FUNCTION:
        for (const char *denied : {"fts3_tokenizer", "load_extension"})
            if (functionName && sqlite3_stricmp(functionName, denied) == 0)
                return SQLITE_DENY;
        return SQLITE_OK;
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    case SQLITE_TRANSACTION:
        return t_serverStatements > 0 ? SQLITE_OK : SQLITE_DENY;
    default:
        return SQLITE_DENY;
    }
}

} // namespace

ServerStatement::ServerStatement()
{
    ++t_serverStatements;
}

ServerStatement::~ServerStatement()
{
    --t_serverStatements;
}

sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
}

sqlite3_stmt *sqliteStatement(const QSqlQuery &query)
{
    const QVariant h = query.result()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3_stmt*") != 0)
        return nullptr;
    return *static_cast<sqlite3_stmt *const *>(h.constData());
}

void setUpSqliteConnection(const QSqlDatabase &db, bool client, qint64 maxLength)
{
    sqlite3 *h = sqliteHandle(db);
    if (!h)
        throw DatabaseError(QStringLiteral("driver SQLite sem acesso ao banco"),
                            DatabaseError::Kind::Unavailable);
    sqlite3_create_collation_v2(h, "DATAMDY", SQLITE_UTF8, nullptr, compareDates, nullptr);
    TimeLimit::waitForLocks(h);
    if (client) {
        sqlite3_set_authorizer(h, authorizeClient, nullptr);
        TimeLimit::setUpSqlite(h, maxLength);
    }
}

void rollBackSqlite(const QSqlDatabase &db, sqlite3 *handle)
{
    if (sqlite3_get_autocommit(handle) == 0) {
        const ServerStatement server;
        QSqlQuery q(db);
        q.exec(QStringLiteral("ROLLBACK"));
    }
}

DatabaseError::Kind sqliteFailureKind(sqlite3 *handle, const QString &code, bool committing)
{
    int number = code.toInt();
    if (number == 0)
        number = sqlite3_errcode(handle);
    if ((number & 0xff) == SQLITE_INTERRUPT && RequestDeadline::passed())
        return DatabaseError::Kind::Unavailable;
    return DatabaseError::ofSqliteCode(number, committing);
}

QueryResult::Type sqliteDeclaredType(sqlite3_stmt *statement, int column, bool &known, int &size)
{
    const char *decl = sqlite3_column_decltype(statement, column);
    known = true;
    const QByteArray d = QByteArray(decl ? decl : "").toUpper();
    const int paren = d.indexOf('(');
    if (paren > 0)
        size = d.mid(paren + 1, d.indexOf(')') - paren - 1).trimmed().toInt();
    if (d.contains("INT"))
        return QueryResult::Type::Integer;
    if (d.contains("TIMESTAMP") || d.contains("DATETIME"))
        return QueryResult::Type::DateTime;
    if (d.contains("DATE"))
        return QueryResult::Type::Date;
    if (d.contains("TIME"))
        return QueryResult::Type::Time;
    if (d.contains("CHAR") || d.contains("TEXT") || d.contains("CLOB"))
        return QueryResult::Type::Text;
    if (d.contains("REAL") || d.contains("FLOA") || d.contains("DOUB") || d.contains("NUMERIC") ||
        d.contains("DECIMAL"))
        return QueryResult::Type::Real;
    if (d.contains("BOOL"))
        return QueryResult::Type::Boolean;
    known = false;
    return QueryResult::Type::Text;
}

// A text of a text column, and an ISO date of a date column, in ASCII (nearly all of them) is read from the
// statement's UTF-8 bytes into the column's value, whose string is reused from row to row, so that it costs
// no allocation: the driver's own fetch makes a QString of every text and a QVariant of every value.
QSqlError readSqliteRows(sqlite3_stmt *statement, const QList<QueryResult::Column> &columns, ReplyLimit &size,
                         QVariant *values, BinaryStorageWriter &writer)
{
    // Not busy: the driver's first step found no row (and reset the statement).
    if (sqlite3_stmt_busy(statement) == 0)
        return {};
    const int n = int(columns.size());
    for (;;) {
        for (int i = 0; i < n; ++i) {
            const QueryResult::Type type = columns.at(i).type;
            QVariant &v = values[i];
            switch (sqlite3_column_type(statement, i)) {
            case SQLITE_NULL:
                v = QVariant();
                continue;
            case SQLITE_INTEGER:
                v = QVariant(qlonglong(sqlite3_column_int64(statement, i)));
                break;
            case SQLITE_FLOAT:
                v = QVariant(sqlite3_column_double(statement, i));
                break;
            case SQLITE_BLOB: {
                // The value first, then its size, as SQLite asks.
                const auto *blob = static_cast<const char *>(sqlite3_column_blob(statement, i));
                v = QVariant(QByteArray(blob, sqlite3_column_bytes(statement, i)));
                break;
            }
            default: {
                const auto *text = sqlite3_column_text(statement, i);
                const int bytes = sqlite3_column_bytes(statement, i);
                uchar seen = 0;
                for (int k = 0; k < bytes; ++k)
                    seen |= text[k];
                const bool ascii = seen < 0x80;
                if (ascii && type == QueryResult::Type::Text) {
                    if (v.typeId() != QMetaType::QString)
                        v = QVariant(QString());
                    auto *s = static_cast<QString *>(v.data());
                    s->resize(bytes);
                    std::copy(text, text + bytes, reinterpret_cast<char16_t *>(s->data()));
                    size.add(bytes);
                    continue;
                }
                // convert's date: the text trimmed, as a date in either wire form.
                if (ascii && type == QueryResult::Type::Date && bytes > 0 && text[0] > ' ' &&
                    text[bytes - 1] > ' ') {
                    size.add(bytes);
                    const int k = dateKey(reinterpret_cast<const char *>(text), bytes);
                    const QDate d = k < 0 ? QDate() : QDate(k / 10000, (k / 100) % 100, k % 100);
                    v = d.isValid() ? QVariant(d) : QVariant();
                    continue;
                }
                const auto *utf16 = static_cast<const QChar *>(sqlite3_column_text16(statement, i));
                v = QVariant(QString(utf16, sqlite3_column_bytes16(statement, i) / 2));
                break;
            }
            }
            size.add(v);
            if (needsParsing(type))
                v = convertValue(v, type);
        }
        writer.appendRow(values);
        const int step = sqlite3_step(statement);
        if (step == SQLITE_ROW)
            continue;
        if (step == SQLITE_DONE)
            return {};
        // SQLite's generic error gives its specific code when the statement is reset.
        const int code = step == SQLITE_ERROR ? sqlite3_reset(statement) : step;
        QSqlError error(QStringLiteral("Unable to fetch row"),
                        QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(statement))),
                        QSqlError::ConnectionError, QString::number(code));
        sqlite3_reset(statement);
        return error;
    }
}
