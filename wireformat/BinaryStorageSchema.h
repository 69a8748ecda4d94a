#pragma once

#include "wireformat/MemTable.h"

#include <QDate>
#include <QString>

// The layout of the platform's binary storage stream, shared by its reader and its writer so that a
// correction is made in one place (see docs/wire-format-choices.md):
//   header  "ADBS", UInt16 version, 2 bytes padding, UInt32 dictionary offset; objects from offset 12
//   Object  := 0xFF NameIndex8 { Property | Object }* 0xFE ;  Property := NameIndex16 Value
//   dictionary at the end: per name a UInt16 byte length and UTF-16LE text, in order of first use.
namespace binarystorage {

inline constexpr quint8 kBegin = 0xFF;
inline constexpr quint8 kEnd = 0xFE;
inline constexpr quint16 kMinVersion = 5; // enumerations are written by name from version 5 on
inline constexpr quint16 kMaxVersion = 16;
inline constexpr int kMaxColumns =
    254; // a column index whose low byte is 0xFE would read as the end of a row

// ---- schema: properties per object, in the order they are written

enum class PT
{
    Bool,
    Int32,
    UInt32,
    Int64,
    Float,
    Date,
    String,
    AnsiString,
    Enum,
};

struct PropDef
{
    const char *name;
    PT type;
    quint16 minVersion = 0;
    quint16 maxVersion = 0xFFFF;
};

inline constexpr PropDef kManagerProps[] = {
    {"Name", PT::String},
    {"CaseSensitive", PT::Bool},
    {"EnforceConstraints", PT::Bool},
    {"Locale", PT::UInt32},
    {"UpdatesRegistry", PT::Bool},
    {"Round2Scale", PT::Bool},
    {"CheckPrecision", PT::Bool, 14},
    {"StrsTrim2Len", PT::Bool, 7},
    {"CheckNotNull", PT::Bool},
    {"CheckReadOnly", PT::Bool, 6},
};

inline constexpr PropDef kTableProps[] = {
    {"Name", PT::String},       {"SourceName", PT::String},       {"SourceID", PT::Int32},
    {"TabID", PT::Int32},       {"CaseSensitive", PT::Bool},      {"EnforceConstraints", PT::Bool},
    {"Locale", PT::UInt32},     {"MinimumCapacity", PT::Int32},   {"Nested", PT::Bool},
    {"Round2Scale", PT::Bool},  {"CheckPrecision", PT::Bool, 14}, {"StrsTrim2Len", PT::Bool, 7},
    {"CheckNotNull", PT::Bool}, {"CheckReadOnly", PT::Bool, 6},   {"InlineDataSize", PT::Int32, 12},
};

inline constexpr PropDef kColumnListProps[] = {
    {"InlineDataSize", PT::Int32, 0, 11},
};

inline constexpr PropDef kColumnProps[] = {
    {"Name", PT::String},
    {"SourceName", PT::String},
    {"SourceID", PT::Int32},
    {"DataType", PT::Enum},
    {"Precision", PT::Int32},
    {"Scale", PT::Int32},
    {"Size", PT::Int32},
    {"Searchable", PT::Bool},
    {"AllowNull", PT::Bool},
    {"FixedLen", PT::Bool},
    {"BlobData", PT::Bool},
    {"ReadOnly", PT::Bool},
    {"AutoInc", PT::Bool},
    {"ROWID", PT::Bool},
    {"Default", PT::Bool},
    {"RowVersion", PT::Bool},
    {"Internal", PT::Bool},
    {"Calculated", PT::Bool},
    {"Volatile", PT::Bool},
    {"Unnamed", PT::Bool},
    {"Virtual", PT::Bool},
    {"Base", PT::Bool, 7},
    {"Expr", PT::Bool, 7},
    {"AutoIncrement", PT::Bool},
    {"AutoIncrementSeed", PT::Int32},
    {"AutoIncrementStep", PT::Int32},
    {"Caption", PT::String},
    {"Expression", PT::String},
    {"OAllowNull", PT::Bool},
    {"OUnique", PT::Bool},
    {"OReadOnly", PT::Bool},
    {"OInUpdate", PT::Bool},
    {"OInWhere", PT::Bool},
    {"OInKey", PT::Bool},
    {"OAfterInsChanged", PT::Bool},
    {"OAfterUpdChanged", PT::Bool},
    {"OriginTabName", PT::String, 2},
    {"OriginColName", PT::String, 2},
    {"SourceDataType", PT::Enum},
    {"SourcePrecision", PT::Int32},
    {"SourceScale", PT::Int32},
    {"SourceSize", PT::Int32},
    {"SourceDataTypeName", PT::String},
    {"SourceDirectory", PT::String},
    {"SourceGenerator", PT::String},
};

inline constexpr PropDef kRowProps[] = {
    {"RowID", PT::UInt32},
    {"RowState", PT::Enum},
    {"RowPriorState", PT::Enum},
};

inline constexpr PropDef kJournalProps[] = {
    {"SavePoint", PT::UInt32},
};

inline constexpr PropDef kChangeProps[] = {
    {"TabID", PT::Int32},
    {"RowID", PT::UInt32},
    {"ChangeNumber", PT::UInt32},
};

// ---- data types: how each stored type maps onto the table's column types

enum class VK
{
    Boolean,
    SByte,
    Byte,
    Int16,
    UInt16,
    Int32,
    UInt32,
    Int64,
    UInt64,
    Single,
    Double,
    Extended,
    Currency,
    Bcd,
    DateTime,
    DateTimeStamp,
    Date,
    Time,
    Ansi,
    Wide,
    Bytes,
    Guid,
};

struct DataTypeDef
{
    const char *name;
    VK kind;
    FieldType field;
};

inline constexpr DataTypeDef kDataTypes[] = {
    {"dtBoolean", VK::Boolean, FieldType::Boolean},
    {"dtSByte", VK::SByte, FieldType::Integer},
    {"dtInt16", VK::Int16, FieldType::Integer},
    {"dtInt32", VK::Int32, FieldType::Integer},
    {"dtInt64", VK::Int64, FieldType::LargeInt},
    {"dtByte", VK::Byte, FieldType::Integer},
    {"dtUInt16", VK::UInt16, FieldType::Integer},
    {"dtUInt32", VK::UInt32, FieldType::LargeInt},
    {"dtUInt64", VK::UInt64, FieldType::LargeInt},
    {"dtSingle", VK::Single, FieldType::Float},
    {"dtDouble", VK::Double, FieldType::Float},
    {"dtExtended", VK::Extended, FieldType::Float},
    {"dtCurrency", VK::Currency, FieldType::Float},
    {"dtBCD", VK::Bcd, FieldType::Float},
    {"dtFmtBCD", VK::Bcd, FieldType::Float},
    {"dtDateTime", VK::DateTime, FieldType::DateTime},
    {"dtTime", VK::Time, FieldType::Time},
    {"dtDate", VK::Date, FieldType::Date},
    {"dtDateTimeStamp", VK::DateTimeStamp, FieldType::DateTime},
    {"dtAnsiString", VK::Ansi, FieldType::String},
    {"dtWideString", VK::Wide, FieldType::String},
    {"dtByteString", VK::Bytes, FieldType::Blob},
    {"dtBlob", VK::Bytes, FieldType::Blob},
    {"dtMemo", VK::Ansi, FieldType::Memo},
    {"dtWideMemo", VK::Wide, FieldType::Memo},
    {"dtXML", VK::Wide, FieldType::Memo},
    {"dtHBlob", VK::Bytes, FieldType::Blob},
    {"dtHMemo", VK::Ansi, FieldType::Memo},
    {"dtWideHMemo", VK::Wide, FieldType::Memo},
    {"dtHBFile", VK::Bytes, FieldType::Blob},
    {"dtGUID", VK::Guid, FieldType::String},
};

// Throws ServerError: the stream is not what the layout says.
[[noreturn]] Q_DECL_COLD_FUNCTION void malformed(const QString &why);

// The stored type our writer uses for each column type.
const char *writtenDataType(FieldType type);
// Large values come after all others inside a row version.
bool isLargeType(FieldType type);

// Dates: day 1 is 0001-01-01.
extern const qint64 kJulianOfDayZero;
QDate dateFromDayNumber(qint64 day);

} // namespace binarystorage
