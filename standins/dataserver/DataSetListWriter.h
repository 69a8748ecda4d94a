#pragma once

#include "standins/dataserver/QueryResult.h"

#include "wireformat/MemTable.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <string>

namespace DataSetListWriter {
// The data set of a result as a binary storage stream under the given name.
QByteArray binaryStorage(const QueryResult &result, const QString &name);
// The columns of a result as the stream declares them.
QList<MemColumn> memColumns(const QList<QueryResult::Column> &columns);

// A zlib stream (2-byte header, Adler-32 trailer) at level 1, by libdeflate with a compressor kept for the
// next replies.
QByteArray compress(QByteArrayView data);
// The whole body of a Pesquisar reply, {"result":[LIST]}, LIST the data-set list holding the one data set
// `name`: written straight into the reply's bytes, Base64 lines included, exactly as Qt's compact JSON writer
// writes the marshalled list.
std::string reply(const QString &name, const QByteArray &binaryStorage);
// The same from the data set's stream already compressed.
std::string replyFromCompressed(const QString &name, QByteArrayView compressed);
} // namespace DataSetListWriter
