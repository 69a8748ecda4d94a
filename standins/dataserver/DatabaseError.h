#pragma once

#include <QString>

#include <stdexcept>
#include <utility>

class QSqlError;

// A statement failed. Kind::Statement: the statement's own error, its text the database's message, told to
// the client. The other kinds are the database being away, full or lost in the middle of a commit: the text
// is the driver's (host and port included) and goes to the server's log only.
class DatabaseError : public std::runtime_error
{
public:
    enum class Kind
    {
        Statement,
        Unavailable, // nothing was written
        DiskFull,    // nothing was written: the disk is full
        Uncertain    // the commit was sent and its answer lost: it may have been written
    };
    explicit DatabaseError(const QString &message, Kind kind = Kind::Statement, QString code = {})
        : std::runtime_error(message.toStdString()), m_message(message), m_kind(kind), m_code(std::move(code))
    {}
    QString message() const { return m_message; }
    Kind kind() const { return m_kind; }
    // The database's error code (PostgreSQL's SQLSTATE, SQLite's result code), when it gave one.
    QString code() const { return m_code; }

    // The kind of a PostgreSQL SQLSTATE and of an SQLite result code; committing: the failure came from
    // COMMIT.
    static Kind ofPgState(const QString &sqlstate);
    static Kind ofSqliteCode(int code, bool committing);
    // The database's text of a failed statement, else the driver's.
    static QString textOf(const QSqlError &error);

private:
    QString m_message;
    Kind m_kind;
    QString m_code;
};
