#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <optional>

// Query replies for benchmarks, tests and fuzz seeds, shaped like the data server's, the same bytes for the
// same shape, rows and seed. The binary storage streams of the generated shapes are written here from the
// format's layout, not by the client's writer, so that they carry every value kind a server sends.
namespace replygen {

enum class Shape
{
    // 10 columns (text, integers, dates) written by the client's own writer: the decode benchmarks' first
    // reply.
    Clinics,
    // Every value kind of the stream, each column with its own share of nulls, edge values in the first rows.
    EveryKind,
    // A month of authorizations: integers, short and 60 to 80-character texts with accents, a date, a money
    // decimal, a mobile number null in about 30 % of the rows.
    AuthorizationsMonth,
};

inline constexpr Shape kShapes[] = {Shape::Clinics, Shape::EveryKind, Shape::AuthorizationsMonth};

// The two forms of the data-set list inside "result": the marshalled object a server writes, and the plain
// name -> string object.
enum class ListForm
{
    Marshalled,
    Plain,
};

struct Reply
{
    QString dataSetName;
    int rows = 0;
    int columns = 0;
    QByteArray body;       // the whole HTTP body: {"result":[list]}
    QByteArray compressed; // the data set's zlib stream (level 6)
    qsizetype decompressed = 0;
};

// "clinics", "every-kind", "authorizations".
const char *shapeName(Shape shape);
std::optional<Shape> shapeByName(QByteArrayView name);
// The row count the benchmarks use for a shape.
int benchmarkRows(Shape shape);

// Column name -> the name the reply gives it instead; the values stay the same.
using Renames = QHash<QString, QString>;

Reply make(Shape shape, int rows, quint64 seed = 1, ListForm form = ListForm::Marshalled,
           const Renames &renames = {});

} // namespace replygen
