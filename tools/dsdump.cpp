// dsdump [FILE|-]
// Reads a data-set list reply (JSON) or a binary storage stream (raw or zlib) and prints each data set's
// columns and rows as tab-separated text. Null is \N; tab, CR, LF and backslash inside values are escaped.
#include "BinaryStorage.h"
#include "DataSetList.h"
#include "ServerError.h"
#include "Zlib.h"

#include <QFile>
#include <QTextStream>

#include <cstdio>

namespace {

QString escaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString cellText(const QVariant &v, FieldType type)
{
    if (!v.isValid())
        return QStringLiteral("\\N");
    switch (type) {
    case FieldType::Date:
        return v.toDate().toString(Qt::ISODate);
    case FieldType::Time:
        return v.toTime().toString(QStringLiteral("HH:mm:ss.zzz"));
    case FieldType::DateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    case FieldType::Blob:
        return QStringLiteral("0x") + QString::fromLatin1(v.toByteArray().toHex());
    case FieldType::Boolean:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return escaped(MemTable::textOf(v, type));
    }
}

void print(QTextStream &out, int index, const NamedTable &set)
{
    const MemTable &t = set.table;
    out << "# data set " << index << ": \"" << escaped(set.name) << "\", " << t.columnCount() << " columns, "
        << t.rowCount() << " rows\n";
    QStringList header;
    for (const MemColumn &c : t.columns()) {
        QString h = escaped(c.name) + QLatin1Char(':') + fieldTypeName(c.type);
        if (c.size > 0)
            h += QStringLiteral("(%1)").arg(c.size);
        header << h;
    }
    out << header.join(QLatin1Char('\t')) << '\n';
    for (int r = 0; r < t.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < t.columnCount(); ++c)
            cells << cellText(t.cell(r, c), t.columns().at(c).type);
        out << cells.join(QLatin1Char('\t')) << '\n';
    }
}

} // namespace

int main(int argc, char **argv)
{
    const QString arg = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("-");
    if (argc > 2 || arg == QLatin1String("-h") || arg == QLatin1String("--help")) {
        std::fprintf(stderr,
                     "usage: dsdump [FILE|-]\n"
                     "Prints the data sets of a data-set list reply (JSON) or of a binary storage stream\n"
                     "(raw or zlib) as tab-separated text.\n");
        return argc > 2 ? 1 : 0;
    }
    QFile file;
    bool opened = false;
    if (arg == QLatin1String("-"))
        opened = file.open(stdin, QIODevice::ReadOnly);
    else {
        file.setFileName(arg);
        opened = file.open(QIODevice::ReadOnly);
    }
    if (!opened) {
        std::fprintf(stderr, "dsdump: cannot open %s: %s\n", qUtf8Printable(arg),
                     qUtf8Printable(file.errorString()));
        return 1;
    }
    const QByteArray data = file.readAll();

    try {
        DataSetList sets;
        if (data.startsWith("ADBS") || zlibstream::looksCompressed(data)) {
            NamedTable set;
            set.table = readBinaryStorage(data, &set.name);
            sets.append(std::move(set));
        } else {
            sets = readDataSetListDocument(data);
        }
        QTextStream out(stdout);
        out.setEncoding(QStringConverter::Utf8);
        for (int i = 0; i < sets.size(); ++i)
            print(out, i, sets.at(i));
    } catch (const ServerError &e) {
        std::fprintf(stderr, "dsdump: %s\n", e.what());
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "dsdump: %s\n", e.what());
        return 1;
    }
    return 0;
}
