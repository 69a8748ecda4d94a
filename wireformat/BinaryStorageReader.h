#pragma once

#include "wireformat/MemTable.h"

#include <QByteArray>
#include <QString>

// Reads a stream, raw or zlib-compressed, into a table; name receives the stored
// table name when given. Malformed input throws ServerError; nothing is allocated beyond what the input
// holds. A compressed stream that does not begin as a binary storage stream is refused after its first
// bytes. Given the bytes to keep (an rvalue), the reader lets the compressed bytes go once inflated.
MemTable readBinaryStorage(const QByteArray &stream, QString *name = nullptr);
MemTable readBinaryStorage(QByteArray &&stream, QString *name = nullptr);
