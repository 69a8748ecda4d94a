#pragma once

#include "wireformat/HttpResponse.h"
#include "wireformat/JsonTree.h"
#include "wireformat/MemTable.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// One data set of a list: its name (may be empty or repeated; the list is used by position) and its table.
struct NamedTable
{
    QString name;
    MemTable table;
};

// The data-set list the server returns for a query (TFDJSONDataSets).
using DataSetList = QList<NamedTable>;

// The whole result element in its marshalled form: {"type":"Data.FireDACJSONReflect.TFDJSONDataSets","id":1,
// "fields":{"FDataSets":<marshalled System.JSON.TJSONObject of name -> Base64 string>}}.
QJsonValue writeDataSetList(const DataSetList &list);

// A data set already written as its binary storage stream (BinaryStorageWriter).
struct NamedStream
{
    QString name;
    QByteArray binaryStorage;
};
// The same result element from streams: compressed (zlib format, at the given level) and encoded here.
QJsonValue writeDataSetList(const QList<NamedStream> &list, int compressionLevel = 6);

// Reads the result element (or its FDataSets value alone) in every form a server may send: the plain
// name -> string object, the marshalled object with System.JSON or Data.DBXJSON names, text in FStrBuffer or
// FValue, "ref" back-references, Base64 broken by CR/LF. Malformed input throws ServerError. The tree is let
// go before the binary streams are read.
DataSetList readDataSetList(jsontree::Node value);

// The client's reading of a reply whose result is a data-set list (Pesquisar): the envelope parsed once from
// the body's bytes (restResultTree), the list at index 0 of "result" read into columnar tables. nullopt when
// the server answered null. The reply's bytes are let go before the binary streams are read.
std::optional<DataSetList> readDataSetListReply(HttpResponse response);

// A reply or file holding a data-set list: {"result":[list, ...]}, the result element alone, or its
// FDataSets value. Throws ServerError for anything else, including a null list.
DataSetList readDataSetListDocument(const QByteArray &json);

// One data set's string: binary storage, zlib, Base64 with a CRLF after every 76 characters.
QString encodeDataSetString(const MemTable &table, const QString &name);
MemTable decodeDataSetString(const QString &text, QString *name = nullptr);

// Base64 helpers of the list's strings.
QString base64Lines(const QByteArray &data);
QByteArray fromBase64Lines(const QString &text);
QByteArray fromBase64Lines(QByteArrayView text);
