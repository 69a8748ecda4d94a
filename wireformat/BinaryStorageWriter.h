#pragma once

#include "wireformat/MemTable.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

// Writing the platform's binary storage stream of one in-memory table.

inline constexpr quint16 kBinaryStorageWriteVersion = 15;

// The uncompressed stream of a table saved under the given name. Throws ServerError for a table the format
// cannot carry (more than 254 columns).
QByteArray writeBinaryStorage(const MemTable &table, const QString &name);

// The same stream written row by row as a producer hands the rows over (a server reading a forward-only
// query), so that no table holds them. A text column without a declared size gets the length of its longest
// value.
class BinaryStorageWriter
{
public:
    BinaryStorageWriter(const QList<MemColumn> &columns, const QString &name);
    ~BinaryStorageWriter();
    BinaryStorageWriter(const BinaryStorageWriter &) = delete;
    BinaryStorageWriter &operator=(const BinaryStorageWriter &) = delete;

    // One value per column, in column order; an invalid QVariant is a null.
    void appendRow(const QVariant *values);
    int columnCount() const { return m_columnCount; }
    // Bytes written so far.
    qsizetype size() const;
    // The whole stream; the writer is spent.
    QByteArray finish();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    int m_columnCount = 0;
};
