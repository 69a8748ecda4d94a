/*
 * Tests the dsdump tool by running it as a process on fixture files and on JSON replies built in
 * memory with writeDataSetList and fed through standard input as "-". It checks the exit code and
 * the exact output: a header line per data set, a column line, then tab-separated rows with
 * escapes. Malformed or missing input must give exit code 1, an error starting "dsdump: " and no
 * output. The decimal cases call putShortestDecimal directly and compare its text with Qt's
 * shortest form.
 */
#include "tools/ShortestDecimal.h"
#include "wireformat/DataSetList.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

// RZ_FIXTURE_DIR must expand to a string literal, as QStringLiteral needs one.
const QString kFixtures = QStringLiteral(RZ_FIXTURE_DIR);

struct Run
{
    int exitCode;
    QString out;
    QString err;
};

// Closing the write channel after stdinData gives dsdump, reading "-", the end of its input. An
// empty array means empty stdin. With RZ_BIN_DIR unset the tool is looked for in ".".
Run dsdump(const QString &file, const QByteArray &stdinData = QByteArray())
{
    QProcess p;
    p.start(qEnvironmentVariable("RZ_BIN_DIR", QStringLiteral(".")) + QStringLiteral("/dsdump"), {file});
    p.write(stdinData);
    p.closeWriteChannel();
    p.waitForFinished(30000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// The same expected rows serve every fixture, since all six must decode to this one table.
QString golden()
{
    QFile f(kFixtures + QStringLiteral("/clinics.tsv"));
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

} // namespace

class TestDsDump : public QObject
{
    Q_OBJECT

private slots:
    void decodesTheHandMadeFixtures_data()
    {
        QTest::addColumn<QString>("file");
        for (const char *f : {"clinics.adbs", "clinics-header10.adbs", "clinics.adbs.z", "reply-dbxjson.json",
                              "reply-plain.json", "reply-stringbuilder.json"})
            QTest::newRow(f) << kFixtures + QLatin1Char('/') + QLatin1String(f);
    }

    void decodesTheHandMadeFixtures()
    {
        QFETCH(QString, file);
        const Run r = dsdump(file);
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.startsWith(QStringLiteral("# data set 0: ")));
        // Only the first line is checked by prefix; everything after the first newline must equal
        // clinics.tsv exactly.
        QCOMPARE(r.out.mid(r.out.indexOf(QLatin1Char('\n')) + 1), golden());
    }

    void decodesWhatTheWriterEncodesFromStandardInput()
    {
        MemTable t;
        t.addColumn(QStringLiteral("NOME"), FieldType::String);
        t.addColumn(QStringLiteral("QUANDO"), FieldType::DateTime);
        // The tab must print as \t so it is not read as a column break. The second row tells empty
        // from null: the empty string prints as nothing, the null QVariant as \N.
        t.appendRow({QStringLiteral("tab\there"), QDateTime(QDate(2026, 12, 16), QTime(23, 59))});
        t.appendRow({QStringLiteral(""), QVariant()});
        DataSetList list;
        list.append({QStringLiteral("A"), t});
        // An empty table still gets its header line, "0 columns, 0 rows", and an empty column
        // line.
        list.append({QStringLiteral("B"), MemTable()});
        const QByteArray reply =
            QJsonDocument(QJsonObject{{QStringLiteral("result"), QJsonArray{writeDataSetList(list)}}})
                .toJson();
        const Run r = dsdump(QStringLiteral("-"), reply);
        QCOMPARE(r.exitCode, 0);
        // String(8) matches the longest value, "tab\there", whose tab counts as one character.
        QCOMPARE(r.out, QStringLiteral("# data set 0: \"A\", 2 columns, 2 rows\n"
                                       "NOME:String(8)\tQUANDO:DateTime\n"
                                       "tab\\there\t2026-12-16 23:59:00.000\n"
                                       "\t\\N\n"
                                       "# data set 1: \"B\", 0 columns, 0 rows\n\n"));
    }

    // Dates and times are printed from their stored numbers: the calendar's edges, the day's last
    // millisecond, text outside ASCII (a pair of surrogates among it) with the escapes.
    void printsDatesTimesAndTextAsStored()
    {
        MemTable t;
        t.addColumn(QStringLiteral("D"), FieldType::Date);
        t.addColumn(QStringLiteral("H"), FieldType::Time);
        t.addColumn(QStringLiteral("DH"), FieldType::DateTime);
        t.addColumn(QStringLiteral("T"), FieldType::String);
        // Years 1 and 9999 are the calendar's edges; 1969-12-31 23:59:59.999 is one millisecond
        // before 1970.
        t.appendRow({QDate(1, 1, 1), QTime(0, 0), QDateTime(QDate(1, 1, 1), QTime(0, 0, 0, 1)),
                     QStringLiteral("São \\ 𝄞\t.")});
        t.appendRow({QDate(2000, 2, 29), QTime(23, 59, 59, 999),
                     QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59, 999)), QStringLiteral("ação\r\n")});
        t.appendRow({QDate(9999, 12, 31), QTime(12, 0, 7, 5), QDateTime(QDate(2026, 12, 16), QTime(8, 5)),
                     QString()});
        DataSetList list;
        list.append({QStringLiteral("X"), t});
        const QByteArray reply =
            QJsonDocument(QJsonObject{{QStringLiteral("result"), QJsonArray{writeDataSetList(list)}}})
                .toJson();
        const Run r = dsdump(QStringLiteral("-"), reply);
        QCOMPARE(r.exitCode, 0);
        // String(10) counts UTF-16 units: S, ã, o, space, backslash, space, the two halves of 𝄞,
        // tab and the dot. The third row's null QString prints as an empty field, not as \N.
        QCOMPARE(r.out, QStringLiteral("# data set 0: \"X\", 4 columns, 3 rows\n"
                                       "D:Date\tH:Time\tDH:DateTime\tT:String(10)\n"
                                       "0001-01-01\t00:00:00.000\t0001-01-01 00:00:00.001\tSão \\\\ 𝄞\\t.\n"
                                       "2000-02-29\t23:59:59.999\t1969-12-31 23:59:59.999\tação\\r\\n\n"
                                       "9999-12-31\t12:00:07.005\t2026-12-16 08:05:00.000\t\n"));
    }

    void malformedInputExitsWithOne_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("hello");
        QTest::newRow("null list") << QByteArray("{\"result\":[null]}");
        // The length 13 is given explicitly so the embedded zero bytes are kept.
        QTest::newRow("cut binary") << QByteArray("ADBS\x0f\x00\x00\x00\x10\x00\x00\x00\xff", 13);
    }

    void malformedInputExitsWithOne()
    {
        QFETCH(QByteArray, input);
        const Run r = dsdump(QStringLiteral("-"), input);
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.err.startsWith(QStringLiteral("dsdump: ")));
        // No partial table may reach standard output before the error.
        QVERIFY(r.out.isEmpty());
    }

    void missingFileExitsWithOne()
    {
        // The folder is new and empty, so nada.json cannot exist there.
        QTemporaryDir dir;
        const Run r = dsdump(dir.path() + QStringLiteral("/nada.json"));
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.err.contains(QStringLiteral("cannot open")));
    }

    // dsdump prints decimal values itself: the same text as Qt's shortest form, for every scale and digit
    // count a decimal column holds, trailing zeros and signs included.
    void decimalsPrintAsQtPrintsThem_data()
    {
        QTest::addColumn<int>("scale");
        for (int scale = 0; scale <= 8; ++scale)
            QTest::addRow("scale %d", scale) << scale;
    }

    void decimalsPrintAsQtPrintsThem()
    {
        QFETCH(int, scale);
        // A fixed seed offset by scale makes each run repeat exactly and gives each scale its own
        // sequence; it is never zero, which the xorshift steps need.
        quint64 state = 0x9E3779B97F4A7C15ULL + quint64(scale);
        auto next = [&state] {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            return state;
        };
        int fast = 0;
        int all = 0;
        for (int digits = 1; digits <= 15; ++digits) {
            // limit is 10^digits, so c has at most that many digits, e.g. digits 3 gives 0 to 999.
            const auto limit = quint64(std::pow(10.0, digits));
            for (int i = 0; i < 3000; ++i) {
                quint64 c = next() % limit;
                // cut is 10^k with k below digits; every third c is rounded down to a multiple of
                // it, e.g. 987 with cut 100 becomes 900.
                const auto cut = quint64(std::pow(10.0, double(next() % quint64(digits))));
                if (i % 3 == 0)
                    c = c / cut * cut; // trailing zeros
                // Every fourth value is negated, and dividing by 10^scale places the point: 900 at
                // scale 2 gives 9.0, which Qt prints as "9".
                const double v = (i % 4 == 0 ? -1.0 : 1.0) * double(c) / std::pow(10.0, scale);
                char text[32];
                char *o = text;
                ++all;
                // A false return leaves the value to the general path and skips the comparison, so
                // fast counts only the values the formatter took.
                if (!putShortestDecimal(o, v))
                    continue;
                ++fast;
                // o has advanced past the written bytes, so o - text is the length and no
                // terminator is needed.
                QCOMPARE(QByteArray(text, o - text),
                         QString::number(v, 'g', QLocale::FloatingPointShortest).toLatin1());
            }
        }
        // Every one of them is a decimal of at most 15 digits: none left to the general path.
        QCOMPARE(fast, all);
    }

    void otherDoublesAreLeftToTheGeneralPath_data()
    {
        QTest::addColumn<double>("value");
        QTest::newRow("a third") << 1.0 / 3.0;
        QTest::newRow("16 digits") << 1234567890123456.0;
        QTest::newRow("1e15") << 1e15;
        // 1e15 has 16 digits, and 0.123456789 needs scale 9, one past the 8 the decimal test
        // covers.
        QTest::newRow("nine decimals") << 0.123456789;
        QTest::newRow("smallest") << std::numeric_limits<double>::denorm_min();
        QTest::newRow("largest") << std::numeric_limits<double>::max();
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN();
    }

    void otherDoublesAreLeftToTheGeneralPath()
    {
        QFETCH(double, value);
        char text[32];
        char *o = text;
        QVERIFY(!putShortestDecimal(o, value));
        // A refusal must write nothing, so o still points at the start of text.
        QCOMPARE(o, text);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestDsDump)
#include "tst_dsdump.moc"
