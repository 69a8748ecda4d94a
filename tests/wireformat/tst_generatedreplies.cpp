// The generator's replies through the client's reader and through dsdump: decoded values and printed bytes
// stay what they were, in both forms of the data-set list.
#include "bench/ReplyGenerator.h"
#include "wireformat/BinaryStorage.h"
#include "wireformat/DataSetList.h"
#include "wireformat/HttpResponse.h"
#include "wireformat/ServerError.h"
#include "wireformat/Zlib.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QtEndian>

#include <cstring>

using replygen::ListForm;
using replygen::Shape;

namespace {

// The directory comes from the RZ_FIXTURE_DIR macro set at build time; golden files are read from
// it and, with RZ_WRITE_GOLDEN, written into it.
const QString kFixtures = QStringLiteral(RZ_FIXTURE_DIR);

// Runs the dsdump binary from RZ_BIN_DIR, or the current directory, with "-", and feeds the input
// on standard input.
QByteArray dsdump(const QByteArray &input)
{
    QProcess p;
    p.start(qEnvironmentVariable("RZ_BIN_DIR", QStringLiteral(".")) + QStringLiteral("/dsdump"),
            {QStringLiteral("-")});
    p.write(input);
    // Closing the write channel gives dsdump end of input; without it the process would wait for
    // more bytes until the 120-second wait below ran out.
    p.closeWriteChannel();
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return "dsdump failed: " + p.readAllStandardError();
    return p.readAllStandardOutput();
}

QByteArray readFixture(const QString &name)
{
    QFile f(kFixtures + QLatin1Char('/') + name);
    // A missing file reads as empty bytes, so a missing golden fails the comparison instead of
    // ending the run.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One line per column: its name and a SHA-256 of its cells' stored bits (null, number bits, text, bytes).
QByteArray valueDigest(const MemTable &t)
{
    // Rows are hashed in order per column. Numbers go in as their in-memory bytes, so the digest
    // follows the host byte order. Dates and times go in as their stored int32, not as QDate or
    // QTime.
    QByteArray out;
    for (int c = 0; c < t.columnCount(); ++c) {
        const MemColumnView v = t.columnView(c);
        QCryptographicHash h(QCryptographicHash::Sha256);
        for (int r = 0; r < t.rowCount(); ++r) {
            if (v.isNull(r)) {
                h.addData("N");
                continue;
            }
            switch (v.type()) {
            case FieldType::Integer:
            case FieldType::Date:
            case FieldType::Time: {
                const qint32 x = v.int32(r);
                h.addData(QByteArrayView(reinterpret_cast<const char *>(&x), sizeof x));
                break;
            }
            case FieldType::LargeInt:
            case FieldType::DateTime: {
                const qint64 x = v.int64(r);
                h.addData(QByteArrayView(reinterpret_cast<const char *>(&x), sizeof x));
                break;
            }
            case FieldType::Float: {
                const double x = v.real(r);
                h.addData(QByteArrayView(reinterpret_cast<const char *>(&x), sizeof x));
                break;
            }
            case FieldType::Boolean:
                h.addData(v.boolean(r) ? "T" : "F");
                break;
            case FieldType::String:
            case FieldType::Memo: {
                const QStringView s = v.text(r);
                // Two bytes per UTF-16 code unit. The "|" after each cell keeps the cells'
                // boundaries in the hash: "ab" then "c" hashes differently from "a" then "bc".
                h.addData(QByteArrayView(reinterpret_cast<const char *>(s.utf16()), s.size() * 2));
                h.addData("|");
                break;
            }
            case FieldType::Blob:
                h.addData(v.bytes(r));
                h.addData("|");
                break;
            }
        }
        // Each line is the column name, one space and the hex digest;
        // renamedColumnsKeepTheirValues splits the output on '\n' and on the first space.
        out += t.columns().at(c).name.toUtf8() + ' ' + h.result().toHex() + '\n';
    }
    return out;
}

} // namespace

class TestGeneratedReplies : public QObject
{
    Q_OBJECT

private slots:
    // Small replies printed whole, against files beside the test: a change shows as a readable diff.
    void dsdumpPrintsTheRepliesAsBefore_data()
    {
        // Shape and list form travel as int and are cast back in the test, so the enums need no
        // metatype registration.
        QTest::addColumn<int>("shape");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("form");
        QTest::addColumn<QString>("golden");
        QTest::newRow("every kind") << int(Shape::EveryKind) << 200 << int(ListForm::Marshalled)
                                    << QStringLiteral("generated/every-kind-200.tsv");
        // Both list forms of "every kind" share one golden file, so dsdump must print the
        // marshalled and the plain list identically.
        QTest::newRow("every kind, plain list") << int(Shape::EveryKind) << 200 << int(ListForm::Plain)
                                                << QStringLiteral("generated/every-kind-200.tsv");
        QTest::newRow("authorizations") << int(Shape::AuthorizationsMonth) << 100 << int(ListForm::Marshalled)
                                        << QStringLiteral("generated/authorizations-100.tsv");
    }

    void dsdumpPrintsTheRepliesAsBefore()
    {
        QFETCH(int, shape);
        QFETCH(int, rows);
        QFETCH(int, form);
        QFETCH(QString, golden);
        const replygen::Reply reply = replygen::make(Shape(shape), rows, 1, ListForm(form));
        const QByteArray out = dsdump(reply.body);
        // With RZ_WRITE_GOLDEN set to a nonzero number the golden file is rewritten from this
        // run's output before the comparison, so that run passes by construction.
        if (qEnvironmentVariableIntValue("RZ_WRITE_GOLDEN")) {
            QFile f(kFixtures + QLatin1Char('/') + golden);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(out);
        }
        QCOMPARE(out, readFixture(golden));
    }

    // Larger replies: the printed bytes and the decoded values by their digests.
    void largerRepliesAsBefore_data()
    {
        QTest::addColumn<int>("shape");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("golden");
        QTest::newRow("every kind") << int(Shape::EveryKind) << 5000
                                    << QStringLiteral("generated/every-kind-5000");
        QTest::newRow("authorizations")
            << int(Shape::AuthorizationsMonth) << 5000 << QStringLiteral("generated/authorizations-5000");
    }

    void largerRepliesAsBefore()
    {
        QFETCH(int, shape);
        QFETCH(int, rows);
        QFETCH(QString, golden);
        const replygen::Reply reply = replygen::make(Shape(shape), rows, 7);
        HttpResponse response;
        response.status = 200;
        response.body = reply.body;
        // The body goes in as a status-200 reply and must yield exactly one data set with the
        // requested number of rows.
        const std::optional<DataSetList> list = readDataSetListReply(response);
        QVERIFY(list && list->size() == 1);
        QCOMPARE(list->first().table.rowCount(), rows);
        // One .sha256 file holds both checks: a first line "dsdump" with the hash of the printed
        // bytes, then one valueDigest line per column.
        const QByteArray digest =
            "dsdump " + QCryptographicHash::hash(dsdump(reply.body), QCryptographicHash::Sha256).toHex() +
            '\n' + valueDigest(list->first().table);
        if (qEnvironmentVariableIntValue("RZ_WRITE_GOLDEN")) {
            QFile f(kFixtures + QLatin1Char('/') + golden + QStringLiteral(".sha256"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(digest);
        }
        QCOMPARE(digest, readFixture(golden + QStringLiteral(".sha256")));
    }

    // A reply with columns renamed (the list benchmark's) carries the same values under the new names, the
    // other columns as they were; a name the shape lacks changes nothing.
    void renamedColumnsKeepTheirValues_data()
    {
        QTest::addColumn<int>("shape");
        QTest::newRow("clinics") << int(Shape::Clinics);
        QTest::newRow("every kind") << int(Shape::EveryKind);
        QTest::newRow("authorizations") << int(Shape::AuthorizationsMonth);
    }

    void renamedColumnsKeepTheirValues()
    {
        QFETCH(int, shape);
        // Keys are the names in the reply as generated; a key missing from the shape renames
        // nothing.
        const replygen::Renames renames{{QStringLiteral("CODIGO"), QStringLiteral("CD_MEDICO")},
                                        {QStringLiteral("NOME"), QStringLiteral("NM_MEDICO")},
                                        {QStringLiteral("CARTAO"), QStringLiteral("CRM")}};
        auto digestOf = [](const replygen::Reply &reply) {
            HttpResponse response;
            response.status = 200;
            response.body = reply.body;
            const std::optional<DataSetList> list = readDataSetListReply(response);
            // A reply that does not read to exactly one data set gives an empty list, which the
            // size check below rejects.
            return list && list->size() == 1 ? valueDigest(list->first().table).split('\n')
                                             : QList<QByteArray>();
        };
        const QList<QByteArray> plain = digestOf(replygen::make(Shape(shape), 300));
        const QList<QByteArray> renamed =
            digestOf(replygen::make(Shape(shape), 300, 1, ListForm::Marshalled, renames));
        // The output ends with '\n', so splitting it leaves an empty last element: three columns
        // give four elements. More than one element therefore means at least one column.
        QVERIFY(plain.size() > 1);
        QCOMPARE(renamed.size(), plain.size());
        int changed = 0;
        for (qsizetype i = 0; i < plain.size(); ++i) {
            const qsizetype space = plain[i].indexOf(' ');
            const QString name = QString::fromUtf8(plain[i].left(space));
            // The expected line is the new name followed by the old line from its space on, so the
            // digest part must match byte for byte. The empty last element has an empty name and
            // matches no key.
            const QByteArray expected =
                renames.contains(name) ? renames.value(name).toUtf8() + plain[i].mid(space) : plain[i];
            changed += expected != plain[i];
            QCOMPARE(renamed[i], expected);
        }
        // The count is the number of columns whose name is a rename key: one in the authorizations
        // shape, three in the other two.
        QCOMPARE(changed, shape == int(Shape::AuthorizationsMonth) ? 1 : 3);
    }

    // Values read straight from their bytes keep every check: a changed byte of the first (edge) row's
    // time stamp or money decimal is refused, not read as some other value.
    void malformedValuesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("pattern");
        QTest::addColumn<int>("at");
        QTest::addColumn<QByteArray>("replacement");
        // CARIMBO 9999-12-31, then its hour.
        const QByteArray stamp("\x0f\x27\x0c\x00\x1f\x00", 6);
        QTest::newRow("time stamp at hour 24") << stamp << 6 << QByteArray("\x18\x00", 2);
        QTest::newRow("time stamp on 31 February") << stamp << 2 << QByteArray("\x02\x00", 2);
        QTest::newRow("time stamp in year 0") << stamp << 0 << QByteArray("\x00\x00", 2);
        // VALOR 9999999999999999.99: length 11, precision 18, scale 2, nine bytes of digits.
        const QByteArray money("\x0b\x12\x02\x99\x99", 5);
        // Each decimal case overwrites one byte of the five-byte pattern at the given offset. The
        // time-stamp cases replace two bytes, and offset 6 is the first byte past their six-byte
        // pattern.
        QTest::newRow("decimal digit above 9") << money << 4 << QByteArray("\x9a");
        QTest::newRow("decimal precision beyond its bytes") << money << 1 << QByteArray("\x13");
        QTest::newRow("decimal scale beyond its precision") << money << 2 << QByteArray("\x13");
        QTest::newRow("decimal shorter than its head") << money << 0 << QByteArray("\x01");
    }

    void malformedValuesAreRefused()
    {
        QFETCH(QByteArray, pattern);
        QFETCH(int, at);
        QFETCH(QByteArray, replacement);
        // The untouched stream must first read with its four rows, so the refusal below can only
        // come from the replaced bytes.
        QByteArray stream = zlibstream::inflate(replygen::make(Shape::EveryKind, 4).compressed);
        QCOMPARE(readBinaryStorage(stream).rowCount(), 4);
        // indexOf returns the first match. where > 0 rejects both no match (-1) and a match at the
        // very start.
        const qsizetype where = stream.indexOf(pattern);
        QVERIFY(where > 0);
        // The replacement has the same length as what it covers, so every later offset in the
        // stream stays where it was.
        stream.replace(where + at, replacement.size(), replacement);
        QVERIFY_THROWS_EXCEPTION(ServerError, readBinaryStorage(stream));
    }
};

QTEST_GUILESS_MAIN(TestGeneratedReplies)
#include "tst_generatedreplies.moc"
