/*
 * Tests the binary data-set stream, its zlib and Base64 wrapping, the JSON reader and the data-set
 * list in its marshalled and plain forms. The checks are round trips through writer and reader,
 * byte-level layout checks, hand-made fixture files, and malformed inputs that must throw
 * ServerError. Most tables come from everyType and are checked with compareTables.
 * readBinaryStorage is given both raw and zlib-compressed streams, so it takes either.
 */
#include "tests/wireformat/TableFixtures.h"
#include "wireformat/BinaryStorage.h"
#include "wireformat/DataSetList.h"
#include "wireformat/JsonTree.h"
#include "wireformat/MemTable.h"
#include "wireformat/ServerError.h"
#include "wireformat/Zlib.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <functional>
#include <vector>

using namespace tablefixtures;

namespace {

QByteArray fixture(const char *name)
{
    // A missing fixture stops the whole run. Empty bytes would otherwise reach the malformed-input
    // tests, which would accept them as rightly refused.
    QFile f(QStringLiteral(RZ_FIXTURE_DIR "/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return f.readAll();
}

} // namespace

class TestWireFormat : public QObject
{
    Q_OBJECT

private slots:
    void binaryRoundTripKeepsEveryTypeAndNull()
    {
        const MemTable t = everyType();
        QString name;
        // The optional second argument receives the data set's name as written.
        const MemTable back = readBinaryStorage(writeBinaryStorage(t, QStringLiteral("Consulta")), &name);
        QCOMPARE(name, QStringLiteral("Consulta"));
        compareTables(t, back);
    }

    // The writer fed row by row, as the server streams a query, writes the table's stream; a text column
    // without a declared size takes the length of its longest value, at least 1.
    void rowByRowWriterMatchesTheTable_data()
    {
        // Each row supplies a function that builds its table. textSizes lists the size read back
        // for each String column in column order; Memo and other types are left out.
        QTest::addColumn<std::function<MemTable()>>("make");
        QTest::addColumn<QList<int>>("textSizes"); // Size read back, per text column
        QTest::newRow("every type") << std::function<MemTable()>(everyType) << QList<int>{40};
        QTest::newRow("text without size") << std::function<MemTable()>([] {
            MemTable t;
            t.addColumn(QStringLiteral("A"), FieldType::String);
            t.addColumn(QStringLiteral("B"), FieldType::String, 3);
            t.addColumn(QStringLiteral("C"), FieldType::String);
            t.appendRow({QStringLiteral("ab"), QStringLiteral("x"), QVariant()});
            t.appendRow({QStringLiteral("São Paulo"), QVariant(), QVariant()});
            t.appendRow({QVariant(), QStringLiteral("y"), QVariant()});
            return t;
        }) << QList<int>{9, 3, 1};
        QTest::newRow("no rows") << std::function<MemTable()>([] {
            MemTable t;
            t.addColumn(QStringLiteral("A"), FieldType::String);
            t.addColumn(QStringLiteral("N"), FieldType::Integer);
            return t;
        }) << QList<int>{1};
    }

    void rowByRowWriterMatchesTheTable()
    {
        QFETCH(std::function<MemTable()>, make);
        QFETCH(QList<int>, textSizes);
        const MemTable t = make();
        // The writer gets the column definitions first, then each row as a pointer to one QVariant
        // per column, in column order. finish returns the stream.
        BinaryStorageWriter writer(t.columns(), QStringLiteral("Consulta"));
        for (int r = 0; r < t.rowCount(); ++r) {
            QVariantList row;
            for (int c = 0; c < t.columnCount(); ++c)
                row.append(t.cell(r, c));
            writer.appendRow(row.constData());
        }
        const QByteArray stream = writer.finish();
        // The row-by-row writer has no size for an unsized text column until rows arrive, yet its
        // finished stream must equal the whole-table writer's byte for byte.
        QCOMPARE(stream, writeBinaryStorage(t, QStringLiteral("Consulta")));
        const MemTable back = readBinaryStorage(stream);
        compareTables(t, back);
        QList<int> sizes;
        for (const MemColumn &c : back.columns()) {
            if (c.type == FieldType::String)
                sizes.append(c.size);
        }
        QCOMPARE(sizes, textSizes);
    }

    void binaryHeaderAndDictionaryFollowTheLayout()
    {
        MemTable t;
        t.addColumn(QStringLiteral("A"), FieldType::Integer);
        t.appendRow({7});
        const QByteArray s = writeBinaryStorage(t, QStringLiteral("Table"));
        QVERIFY(s.startsWith("ADBS"));
        // Bytes 0–3 hold the magic, 4–5 the version 15 (little-endian), 6–7 zero, and 8–11 the
        // dictionary offset. The object stream starts at byte 12, so the offset must lie past 12
        // and inside the stream.
        QCOMPARE(qFromLittleEndian<quint16>(s.constData() + 4), quint16(15));
        QCOMPARE(s.mid(6, 2), QByteArray(2, '\0'));
        const quint32 dict = qFromLittleEndian<quint32>(s.constData() + 8);
        QVERIFY(dict > 12 && dict < quint32(s.size()));
        QCOMPARE(quint8(s.at(12)), quint8(0xFF)); // Manager begins the object stream
        QCOMPARE(quint8(s.at(13)), quint8(0));    // as the first name of the dictionary
        // First dictionary entry: "Manager" in UTF-16LE.
        QCOMPARE(qFromLittleEndian<quint16>(s.constData() + dict), quint16(14));
        QCOMPARE(s.mid(dict + 2, 14), QByteArray("M\0a\0n\0a\0g\0e\0r\0", 14));
        QCOMPARE(quint8(s.at(dict - 1)), quint8(0xFE)); // Manager ends right before the dictionary
    }

    void zeroAndManyRows_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("zero") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("many") << 20000;
    }

    void zeroAndManyRows()
    {
        QFETCH(int, rows);
        MemTable t;
        t.addColumn(QStringLiteral("ID"), FieldType::Integer);
        t.addColumn(QStringLiteral("NOME"), FieldType::String, 20);
        for (int i = 0; i < rows; ++i)
            t.appendRow({i, QStringLiteral("nome %1").arg(i)});
        // encodeDataSetString and decodeDataSetString carry the table through its binary stream,
        // zlib and Base64 text. Checking the last row's text catches rows lost at the end of
        // 20000.
        const QString text = encodeDataSetString(t, QStringLiteral("X"));
        const MemTable back = decodeDataSetString(text);
        QCOMPARE(back.rowCount(), rows);
        QCOMPARE(back.columnCount(), 2);
        if (rows > 0)
            QCOMPARE(back.cell(rows - 1, 1).toString(), QStringLiteral("nome %1").arg(rows - 1));
    }

    void base64IsBrokenEvery76CharactersWithoutTrailingBreak()
    {
        // 200 bytes make 67 Base64 groups, 268 characters, split into lines of 76, 76, 76 and 40
        // joined by CR LF.
        const QString lines = base64Lines(QByteArray(200, 'a'));
        const QStringList parts = lines.split(QStringLiteral("\r\n"));
        QCOMPARE(parts.size(), 4);
        QCOMPARE(parts.at(0).size(), 76);
        QCOMPARE(parts.at(3).size(), 268 - 3 * 76);
        QVERIFY(!lines.endsWith(QLatin1Char('\n')));
        QCOMPARE(fromBase64Lines(lines), QByteArray(200, 'a'));
    }

    void base64Decoding_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        // Padding is optional, and CR or LF breaks may fall anywhere, even between the two pads.
        // Five symbols are refused because the fifth leaves six bits, which make no byte.
        QTest::newRow("padded") << QStringLiteral("QUJDRA==") << QByteArray("ABCD") << true;
        QTest::newRow("one pad") << QStringLiteral("QUJDREU=") << QByteArray("ABCDE") << true;
        QTest::newRow("unpadded") << QStringLiteral("QUJDRA") << QByteArray("ABCD") << true;
        QTest::newRow("breaks anywhere")
            << QStringLiteral("QU\r\nJD\nRA=\r\n=") << QByteArray("ABCD") << true;
        QTest::newRow("empty") << QString() << QByteArray() << true;
        QTest::newRow("all 64 symbols") << QStringLiteral("+/+/") << QByteArray::fromHex("fbffbf") << true;
        QTest::newRow("padding inside") << QStringLiteral("QU==JDRA") << QByteArray() << false;
        QTest::newRow("stray symbol") << QStringLiteral("QUJD RA==") << QByteArray() << false;
        QTest::newRow("non-ASCII") << QStringLiteral("QUJDRä==") << QByteArray() << false;
        QTest::newRow("one symbol left") << QStringLiteral("QUJDR") << QByteArray() << false;
        QTest::newRow("three pads") << QStringLiteral("QQ===") << QByteArray() << false;
        QTest::newRow("break inside a group of a long run")
            << QStringLiteral("QUJDR\r\nEVGR0hJSktMTU5PUFFS") << QByteArray("ABCDEFGHIJKLMNOPQR") << true;
        QTest::newRow("stray symbol inside a long run")
            << QStringLiteral("QUJDREVGR0hJ*ktMTU5PUFFS") << QByteArray() << false;
        // U+0141's low byte is 0x41, the symbol 'A', so a reader that kept only the low byte of
        // each UTF-16 unit would accept this text; é (U+00E9) fits in Latin-1 but is not ASCII.
        QTest::newRow("non-ASCII inside a long run")
            << QStringLiteral("QUJDREVGR0hJSktM\u00e9U5PUFFS") << QByteArray() << false;
        QTest::newRow("beyond Latin-1 inside a long run")
            << QStringLiteral("QUJDREVGR0hJSktM\u0141U5PUFFS") << QByteArray() << false;
    }

    void base64Decoding()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        // The same text as UTF-16 (a QString) and as the UTF-8 bytes of a JSON reply.
        const QByteArray utf8 = text.toUtf8();
        if (valid) {
            // The QString and UTF-8 byte overloads must give the same bytes, and for invalid text
            // must both throw.
            QCOMPARE(fromBase64Lines(text), bytes);
            QCOMPARE(fromBase64Lines(QByteArrayView(utf8)), bytes);
        } else {
            QVERIFY_THROWS_EXCEPTION(ServerError, fromBase64Lines(text));
            QVERIFY_THROWS_EXCEPTION(ServerError, fromBase64Lines(QByteArrayView(utf8)));
        }
    }

    // The reader scans text eight bytes at a time: an escape or a bad byte at any offset must still be seen.
    void jsonStringsWithAnEscapeAtEveryOffset_data()
    {
        QTest::addColumn<QByteArray>("piece");
        QTest::addColumn<QByteArray>("text"); // what the piece reads as; empty: the string is invalid
        QTest::newRow("escaped quote") << QByteArray("\\\"") << QByteArray("\"");
        QTest::newRow("escaped backslash") << QByteArray("\\\\") << QByteArray("\\");
        QTest::newRow("escaped CR LF") << QByteArray("\\r\\n") << QByteArray("\r\n");
        QTest::newRow("unicode escape") << QByteArray("\\u00e9") << QByteArray("\xc3\xa9");
        QTest::newRow("UTF-8 as is") << QByteArray("\xc3\xa7") << QByteArray("\xc3\xa7");
        // A raw line feed or other control character inside a JSON string is invalid; an empty
        // expected text marks that case.
        QTest::newRow("raw line feed") << QByteArray("\n") << QByteArray();
        QTest::newRow("raw control 0x1f") << QByteArray("\x1f") << QByteArray();
    }

    void jsonStringsWithAnEscapeAtEveryOffset()
    {
        QFETCH(QByteArray, piece);
        QFETCH(QByteArray, text);
        const QByteArray filler("QUJDREVGR0hJSktMTU5PUFFS");
        // Offsets 0 to 17 put the piece at each position within an eight-byte step at least twice,
        // and filler follows it so scanning goes on past the piece.
        for (int at = 0; at <= 17; ++at) {
            const QByteArray json = "{\"k\":\"" + filler.left(at) + piece + filler + "\"}";
            if (text.isEmpty()) {
                QVERIFY_THROWS_EXCEPTION(ServerError, jsontree::parse(json));
                continue;
            }
            const jsontree::Node root = jsontree::parse(json);
            QCOMPARE(root.member("k")->text, filler.left(at) + text + filler);
        }
        // An unterminated string whose end falls inside an eight-byte step.
        QVERIFY_THROWS_EXCEPTION(ServerError, jsontree::parse("\"" + filler + "AB"));
    }

    void compressedStringIsZlibNotGzip()
    {
        MemTable t;
        t.addColumn(QStringLiteral("A"), FieldType::String);
        t.appendRow({QStringLiteral("abc")});
        const QByteArray z = fromBase64Lines(encodeDataSetString(t, QStringLiteral("A")));
        // A zlib stream starts 0x78 here, where gzip would start 0x1F 0x8B.
        QCOMPARE(quint8(z.at(0)), quint8(0x78));
        QCOMPARE(quint8(z.at(1)), quint8(0x9C)); // window 15, default level
        QVERIFY(zlibstream::inflate(z).startsWith("ADBS"));
    }

    void handMadeFixture_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The same table in three files; every case must read the same name, columns and values.
        QTest::newRow("12-byte header") << fixture("clinics.adbs");
        QTest::newRow("10-byte header") << fixture("clinics-header10.adbs");
        QTest::newRow("zlib") << fixture("clinics.adbs.z");
    }

    void handMadeFixture()
    {
        QFETCH(QByteArray, bytes);
        QString name;
        MemTable t = readBinaryStorage(bytes, &name);
        QCOMPARE(name, QStringLiteral("LOJAS"));
        QCOMPARE(t.columnCount(), 11);
        QCOMPARE(int(t.columns().at(1).type), int(FieldType::String));
        QCOMPARE(t.columns().at(1).size, 30);
        QCOMPARE(int(t.columns().at(3).type), int(FieldType::Float));
        QCOMPARE(int(t.columns().at(9).type), int(FieldType::LargeInt));
        QCOMPARE(int(t.columns().at(10).type), int(FieldType::Memo));
        QCOMPARE(t.rowCount(), 3); // the deleted row is not data

        const auto at = [&t](int row, const char *column) {
            return t.cell(row, t.requireColumn(QLatin1String(column)));
        };
        // "codigo" in lower case and "CODIGO" in row 1 must both resolve to the column holding 17
        // and -2.
        QCOMPARE(at(0, "codigo"), QVariant(17));
        QCOMPARE(at(0, "FANTASIA"), QVariant(QStringLiteral("Clínica São José")));
        QCOMPARE(at(0, "NOME"), QVariant(QStringLiteral("Ação & Saúde")));
        QCOMPARE(at(0, "SALDO"), QVariant(1234.56));
        QCOMPARE(at(0, "LIMITE"), QVariant(1500.25));
        QCOMPARE(at(0, "ABERTURA"), QVariant(QDate(2001, 2, 3)));
        QCOMPARE(at(0, "ALTERADO"), QVariant(QDateTime(QDate(2026, 12, 16), QTime(23, 59, 30))));
        QCOMPARE(at(0, "HORA"), QVariant(QTime(8, 5)));
        QCOMPARE(at(0, "ATIVO"), QVariant(true));
        // 2^53 + 1 must come back exact, so the LargeInt path never goes through double.
        QCOMPARE(at(0, "TOTAL"), QVariant(Q_INT64_C(9007199254740993)));
        QCOMPARE(at(0, "OBS"), QVariant(QStringLiteral("linha 1\r\nlinha 2")));

        QCOMPARE(at(1, "CODIGO"), QVariant(-2));
        QVERIFY(!at(1, "FANTASIA").isValid());
        QCOMPARE(at(1, "NOME"), QVariant(QString(QLatin1String("")))); // empty, not null
        QCOMPARE(at(1, "ATIVO"), QVariant(false));
        QCOMPARE(at(1, "SALDO"), QVariant(-5.5));
        QVERIFY(!at(1, "ALTERADO").isValid());

        QCOMPARE(at(2, "FANTASIA"), QVariant(QStringLiteral("Novo"))); // the current version
    }

    void malformedBinaryThrows_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray good = fixture("clinics.adbs");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("bad magic") << QByteArray("XDBS").append(good.mid(4));
        // Only the version bytes change; the rest is the good fixture.
        QTest::newRow("old version") << QByteArray("ADBS\x04\x00", 6).append(good.mid(6));
        QTest::newRow("truncated objects") << good.left(300);
        QByteArray badOffset = good;
        // Bytes 8–11 are the dictionary offset, set far past the end of the stream.
        qToLittleEndian<quint32>(0xFFFFFFF0u, badOffset.data() + 8);
        QTest::newRow("dictionary offset past the end") << badOffset;
        QByteArray badIndex = good;
        badIndex[13] = char(0x7F); // Manager's name index outside the dictionary
        QTest::newRow("name index out of range") << badIndex;
        QByteArray hugeString = good;
        // Table's Name length (right after its property index) made enormous.
        const qsizetype at = good.indexOf(QByteArray("L\0O\0J\0A\0S\0", 10)) - 4;
        qToLittleEndian<quint32>(0x7FFFFFF0u, hugeString.data() + at);
        QTest::newRow("string longer than the stream") << hugeString;
        // The first 100 bytes of a valid zlib fixture: the stream ends before its data does.
        QTest::newRow("zlib truncated") << fixture("clinics.adbs.z").left(100);
        // Kilobytes that would expand into a hundred million cells: refused long before.
        QTest::newRow("rows out of proportion to the input") << fixture("wide-bomb.adbs.z");
        // Bad values in rows past the first are refused when the stream is read, not when the row is.
        const QByteArray every = writeBinaryStorage(everyType(), QStringLiteral("T"));
        QByteArray oddText = every;
        const qsizetype x = every.indexOf(QByteArray("\x00\x00\x02\x00\x00\x00x\x00", 8));
        QVERIFY(x > 0);
        oddText[x + 2] = 3; // the last row's "x" with an odd UTF-16 length
        QTest::newRow("odd UTF-16 length in the last row") << oddText;
        QByteArray badTime = every;
        const qsizetype t = every.indexOf(QByteArray("\xff\x5b\x26\x05", 4)); // 23:59:59.999
        QVERIFY(t > 0);
        badTime[t] = 0;
        badTime[t + 1] = 0x5c; // 24:00:00.000
        QTest::newRow("time past midnight") << badTime;
    }

    void malformedBinaryThrows()
    {
        QFETCH(QByteArray, bytes);
        // Every row must fail with ServerError; any other exception, or none at all, fails the
        // test.
        QVERIFY_THROWS_EXCEPTION(ServerError, readBinaryStorage(bytes));
    }

    void dataSetListWriterUsesTheMarshalledForm()
    {
        DataSetList list;
        list.append({QStringLiteral("A"), everyType()});
        list.append({QString(), everyType()});
        // Objects are numbered in order as they nest: list 1, the JSON object 2, then the first
        // pair with its key and string builder as 3, 4 and 5.
        const QJsonObject root = writeDataSetList(list).toObject();
        QCOMPARE(root.value(QStringLiteral("type")).toString(),
                 QStringLiteral("Data.FireDACJSONReflect.TFDJSONDataSets"));
        QCOMPARE(root.value(QStringLiteral("id")).toInt(), 1);
        const QJsonObject x =
            root.value(QStringLiteral("fields")).toObject().value(QStringLiteral("FDataSets")).toObject();
        QCOMPARE(x.value(QStringLiteral("type")).toString(), QStringLiteral("System.JSON.TJSONObject"));
        QCOMPARE(x.value(QStringLiteral("id")).toInt(), 2);
        const QJsonArray members =
            x.value(QStringLiteral("fields")).toObject().value(QStringLiteral("FMembers")).toArray();
        QCOMPARE(members.size(), 2);
        const QJsonObject pair = members.at(0).toObject();
        QCOMPARE(pair.value(QStringLiteral("id")).toInt(), 3);
        const QJsonObject key =
            pair.value(QStringLiteral("fields")).toObject().value(QStringLiteral("FJsonString")).toObject();
        QCOMPARE(key.value(QStringLiteral("id")).toInt(), 4);
        const QJsonObject builder =
            key.value(QStringLiteral("fields")).toObject().value(QStringLiteral("FStrBuffer")).toObject();
        QCOMPARE(builder.value(QStringLiteral("id")).toInt(), 5);
        QCOMPARE(builder.value(QStringLiteral("fields")).toObject().value(QStringLiteral("FData")).toString(),
                 QStringLiteral("A"));
        // The first pair and everything inside it use the ids up to 7, so the second pair is 8.
        QCOMPARE(members.at(1).toObject().value(QStringLiteral("id")).toInt(), 8);

        // The written JSON is serialized and read back, so the reader must take the writer's own
        // form, including a data set whose name is null.
        const DataSetList back = readDataSetListDocument(
            QJsonDocument(writeDataSetList(list).toObject()).toJson(QJsonDocument::Compact));
        QCOMPARE(back.size(), 2);
        QCOMPARE(back.at(0).name, QStringLiteral("A"));
        QCOMPARE(back.at(1).name, QString());
        // Only the second, unnamed data set's table is compared here.
        compareTables(list.at(1).table, back.at(1).table);
    }

    void dataSetListReadsEveryForm_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("sets");
        // Each fixture is a different JSON form of the same three-row data set; the row name says
        // what it varies.
        QTest::newRow("older names, FValue, ref, skipped non-string") << fixture("reply-dbxjson.json") << 1;
        QTest::newRow("plain name to string") << fixture("reply-plain.json") << 1;
        QTest::newRow("string builder longer than its text") << fixture("reply-stringbuilder.json") << 1;
    }

    void dataSetListReadsEveryForm()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, sets);
        const DataSetList list = readDataSetListDocument(json);
        QCOMPARE(list.size(), sets);
        QCOMPARE(list.at(0).table.rowCount(), 3);
        const MemTable &t = list.at(0).table;
        QCOMPARE(t.cell(0, t.requireColumn(QStringLiteral("FANTASIA"))).toString(),
                 QStringLiteral("Clínica São José"));
    }

    // QJsonObject iterates its keys in sorted order, which would put "aa" first; the reader must
    // keep "zz" first as the document has it.
    void plainFormKeepsDocumentOrder()
    {
        MemTable z, a;
        z.addColumn(QStringLiteral("Z"), FieldType::Integer);
        a.addColumn(QStringLiteral("A"), FieldType::Integer);
        const QString zText = encodeDataSetString(z, QStringLiteral("Z"));
        const QString aText = encodeDataSetString(a, QStringLiteral("A"));
        // JSON escapes the CR/LF of the Base64 text; a number value is skipped.
        auto quoted = [](QString t) { return t.replace(QStringLiteral("\r\n"), QStringLiteral("\\r\\n")); };
        const QString json =
            QStringLiteral("{\"result\":[{\"type\":\"Data.FireDACJSONReflect.TFDJSONDataSets\","
                           "\"id\":1,\"fields\":{\"FDataSets\":{\"zz\":\"%1\",\"n\":5,"
                           "\"aa\":\"%2\"}}}]}")
                .arg(quoted(zText), quoted(aText));
        const DataSetList list = readDataSetListDocument(json.toUtf8());
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(0).name, QStringLiteral("zz"));
        QCOMPARE(list.at(0).table.columns().at(0).name, QStringLiteral("Z"));
        QCOMPARE(list.at(1).name, QStringLiteral("aa"));
    }

    void malformedListThrows_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("not json") << QByteArray("{\"result\":[");
        QTest::newRow("null list") << QByteArray("{\"result\":[null]}");
        QTest::newRow("empty result") << QByteArray("{\"result\":[]}");
        QTest::newRow("bad base64") << QByteArray("{\"result\":[{\"X\":\"@@@\"}]}");
        // Valid Base64 whose bytes are not a zlib stream.
        QTest::newRow("base64 not zlib") << QByteArray("{\"result\":[{\"X\":\"QUJDRA==\"}]}");
        QTest::newRow("dangling ref") << QByteArray(
            "{\"type\":\"Data.FireDACJSONReflect.TFDJSONDataSets\",\"id\":1,\"fields\":{\"FDataSets\":"
            "{\"type\":\"System.JSON.TJSONObject\",\"ref\":9}}}");
        // The pair refers back to id 1, an object that contains it.
        QTest::newRow("self ref") << QByteArray(
            "{\"type\":\"T\",\"id\":1,\"fields\":{\"FDataSets\":{\"type\":\"System.JSON.TJSONObject\","
            "\"id\":2,\"fields\":{\"FMembers\":[{\"type\":\"P\",\"ref\":1}]}}}}");
        QTest::newRow("server error") << QByteArray("{\"error\":\"falhou\"}");
        // A complete document followed by anything other than whitespace is refused.
        QTest::newRow("trailing data") << QByteArray("{\"result\":[null]} x");
        QTest::newRow("bad escape") << QByteArray("{\"result\":[{\"X\":\"\\q\"}]}");
        QTest::newRow("control character in text") << QByteArray("{\"result\":[{\"X\":\"a\tb\"}]}");
        // Otherwise valid JSON, but 100 nested arrays must exceed the reader's depth limit.
        QTest::newRow("nesting too deep") << QByteArray(100, '[') + QByteArray(100, ']');
        QTest::newRow("unterminated text") << QByteArray("{\"result\":[\"abc");
    }

    void malformedListThrows()
    {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(ServerError, readDataSetListDocument(json));
    }

    void inflateRefusesBombs()
    {
        const QByteArray bomb = zlibstream::compress(QByteArray(8 << 20, '\0'));
        // 8 MiB of zeros against a 1 MiB limit throws, while the same bytes with no limit given
        // inflate in full: the refusal comes from the limit alone.
        QVERIFY_THROWS_EXCEPTION(ServerError, zlibstream::inflate(bomb, 1 << 20));
        QCOMPARE(zlibstream::inflate(bomb).size(), qsizetype(8 << 20));
    }

    // A compressed data set is refused by its first bytes unless they begin a stream; one that passes is
    // bounded by the size its header gives; a valid one reads however much it expands.
    void compressedStreamChecks_data()
    {
        QTest::addColumn<QByteArray>("compressed");
        // error must appear in the thrown message. An empty error matches any message, since
        // QString::contains of an empty string is true.
        QTest::addColumn<int>("rows"); // -1: refused
        QTest::addColumn<QString>("error");
        const QByteArray stream = writeBinaryStorage(everyType(), QStringLiteral("T"));
        QTest::newRow("zeros") << zlibstream::compress(QByteArray(4 << 20, '\0')) << -1
                               << QStringLiteral("ADBS");
        QTest::newRow("text, not a stream")
            << zlibstream::compress(QByteArray(100000, 'x')) << -1 << QStringLiteral("ADBS");
        QByteArray oldVersion = stream;
        // Byte 4 is the low byte of the version.
        oldVersion[4] = 4;
        QTest::newRow("old version") << zlibstream::compress(oldVersion) << -1 << QStringLiteral("versão 4");
        QByteArray noObject = stream;
        noObject[12] = 0;
        // Byte 12 is where the object stream starts; byte 10 lies inside the dictionary offset.
        noObject[10] = 0;
        QTest::newRow("no object after the header")
            << zlibstream::compress(noObject) << -1 << QStringLiteral("dicionário");
        // A valid header over a stream far longer than its dictionary offset says: refused at that size.
        QByteArray longer = stream;
        longer.append(QByteArray(4 << 20, '\0'));
        QTest::newRow("longer than its header says")
            << zlibstream::compress(longer) << -1 << QStringLiteral("excessivo");
        QTest::newRow("shorter than its header says")
            << zlibstream::compress(stream.left(stream.size() - 40)) << -1 << QString();
        QByteArray badCheck = zlibstream::compress(stream);
        // The last four bytes of a zlib stream are its Adler-32, so flipping one bit of the last
        // byte breaks only the checksum.
        badCheck[badCheck.size() - 1] = char(badCheck.at(badCheck.size() - 1) ^ 1);
        QTest::newRow("Adler-32 wrong") << badCheck << -1 << QStringLiteral("compactados");
        QTest::newRow("bytes after the zlib stream")
            << zlibstream::compress(stream) + "lixo" << 4 << QString();
        // Expands by far more than the first buffer allows: read in a larger one.
        MemTable many;
        many.addColumn(QStringLiteral("N"), FieldType::Integer);
        for (int i = 0; i < 300000; ++i)
            many.appendRow({0});
        // 300000 rows of zero at level 9 shrink far more than the ordinary first buffer could
        // absorb on the way back.
        const QByteArray manyStream = zlibstream::compress(writeBinaryStorage(many, QStringLiteral("T")), 9);
        QTest::newRow("expands 200 times") << manyStream << 300000 << QString();
    }

    void compressedStreamChecks()
    {
        QFETCH(QByteArray, compressed);
        QFETCH(int, rows);
        QFETCH(QString, error);
        if (rows >= 0) {
            QCOMPARE(readBinaryStorage(compressed).rowCount(), rows);
            // The same bytes as Base64 text must give the same rows through decodeDataSetString.
            QCOMPARE(decodeDataSetString(base64Lines(compressed)).rowCount(), rows);
            return;
        }
        try {
            (void)readBinaryStorage(compressed);
            QFAIL("not refused");
        } catch (const ServerError &e) {
            QVERIFY2(e.message().contains(error), qPrintable(e.message()));
        }
    }

    // Text cells point into the inflated stream (moved one byte down when it was not 2-byte aligned) or,
    // when text is a small part of it, into a copy: values and alignment hold either way.
    void decodedTextWherever_data()
    {
        // Our writer's column list has an odd or even size by its count of flags: one table of each.
        QTest::addColumn<QString>("kind");
        QTest::newRow("one text column") << QStringLiteral("text");
        QTest::newRow("text and memo") << QStringLiteral("memo");
        QTest::newRow("text a small part of the stream") << QStringLiteral("numbers");
    }

    void decodedTextWherever()
    {
        QFETCH(QString, kind);
        MemTable table;
        // Twelve LargeInt columns ahead of the text make the text a small part of the stream.
        if (kind == QLatin1String("numbers")) {
            for (int c = 0; c < 12; ++c)
                table.addColumn(QStringLiteral("N%1").arg(c), FieldType::LargeInt);
        }
        table.addColumn(QStringLiteral("A"), FieldType::String);
        if (kind == QLatin1String("memo"))
            table.addColumn(QStringLiteral("B"), FieldType::Memo);
        for (int i = 0; i < 300; ++i) {
            // repeated(i % 4) gives 0 to 3 copies, so one row in four holds empty text, not null.
            // For i = 5 the value is "Ação nº 5 " once.
            const QString v = QStringLiteral("Ação nº %1 ").arg(i).repeated(i % 4);
            if (kind == QLatin1String("numbers"))
                table.appendRow({i, i, i, i, i, i, i, i, i, i, i, i, QString::number(i)});
            else if (kind == QLatin1String("memo"))
                table.appendRow({v, i % 3 ? QVariant(v + QStringLiteral("!")) : QVariant()});
            else
                table.appendRow({v});
        }
        MemTable decoded;
        {
            // The compressed bytes are moved into the reader and end with this scope, so the
            // decoded table must not depend on them.
            QByteArray compressed = zlibstream::compress(writeBinaryStorage(table, QStringLiteral("T")));
            decoded = readBinaryStorage(std::move(compressed));
        }
        compareTables(table, decoded);
        for (int c = 0; c < decoded.columnCount(); ++c) {
            const MemColumnView v = decoded.columnView(c);
            if (v.type() != FieldType::String && v.type() != FieldType::Memo)
                continue;
            for (int r = 0; r < v.size(); ++r) {
                QCOMPARE(v.isNull(r), !table.cell(r, c).isValid());
                // Every text view must start at an address that is a multiple of
                // alignof(char16_t).
                QCOMPARE(quintptr(v.text(r).utf16()) % alignof(char16_t), quintptr(0));
                if (!v.isNull(r))
                    QCOMPARE(v.text(r).toString(), table.cell(r, c).toString());
            }
        }
        // Changes after the decode go to the table's own text; the decoded text stays.
        MemRow row = decoded.storedRow(1);
        row.last() = QStringLiteral("novo");
        decoded.setStoredRow(1, row);
        QCOMPARE(decoded.cell(1, decoded.columnCount() - 1).toString(), QStringLiteral("novo"));
        QCOMPARE(decoded.cell(2, decoded.columnCount() - 1), table.cell(2, table.columnCount() - 1));
    }

    // The direct column reads give what cell() gives, in the stored encodings.
    void columnViewsReadTheStoredValues()
    {
        const MemTable t =
            readBinaryStorage(zlibstream::compress(writeBinaryStorage(everyType(), QStringLiteral("T"))));
        const MemTable reference = everyType();
        for (int c = 0; c < t.columnCount(); ++c) {
            const MemColumnView v = t.columnView(c);
            QCOMPARE(v.size(), reference.rowCount());
            for (int r = 0; r < v.size(); ++r) {
                const QVariant x = reference.cell(r, c);
                // cellText must equal textOf applied to the reference value and the column's type.
                QCOMPARE(t.cellText(r, c), MemTable::textOf(x, v.type()));
                QCOMPARE(v.isNull(r), !x.isValid());
                if (!x.isValid())
                    continue;
                switch (v.type()) {
                case FieldType::String:
                case FieldType::Memo:
                    QCOMPARE(v.text(r).toString(), x.toString());
                    break;
                case FieldType::Integer:
                    QCOMPARE(v.int32(r), x.toInt());
                    break;
                case FieldType::LargeInt:
                    QCOMPARE(v.int64(r), x.toLongLong());
                    break;
                case FieldType::Float:
                    QCOMPARE(v.real(r), x.toDouble());
                    break;
                case FieldType::Boolean:
                    QCOMPARE(v.boolean(r), x.toBool());
                    break;
                case FieldType::Date:
                    QCOMPARE(v.date(r), x.toDate());
                    // Dates are stored as a day count with 0001-01-01 as day 1; row 2's year-1
                    // date stores 1.
                    QCOMPARE(v.int32(r), qint32(x.toDate().toJulianDay() - QDate(1, 1, 1).toJulianDay() + 1));
                    break;
                case FieldType::Time:
                    QCOMPARE(v.time(r), x.toTime());
                    // Times are stored in milliseconds since midnight: 23:59:59.999 stores
                    // 86399999.
                    QCOMPARE(v.int32(r), x.toTime().msecsSinceStartOfDay());
                    break;
                case FieldType::DateTime:
                    QCOMPARE(v.dateTime(r), x.toDateTime());
                    break;
                case FieldType::Blob:
                    QCOMPARE(v.bytes(r).toByteArray(), x.toByteArray());
                    break;
                }
            }
        }
    }

    // Reading checks what building a row later relies on: a stream either fails to read or every row builds.
    // Every byte of the fixture and of a stream with every type, changed three ways, one at a time.
    void changedStreamFailsToReadOrBuildsEveryRow_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::newRow("fixture") << fixture("clinics.adbs");
        QTest::newRow("every type") << writeBinaryStorage(everyType(), QStringLiteral("T"));
    }

    void changedStreamFailsToReadOrBuildsEveryRow()
    {
        QFETCH(QByteArray, stream);
        int read = 0;
        for (qsizetype at = 0; at < stream.size(); ++at) {
            // Each byte is XORed with 0x01, 0x80 and 0xFF in turn, one changed byte per copy, so
            // the loop reads three copies per byte of the stream.
            for (const quint8 change : {quint8(0x01), quint8(0x80), quint8(0xFF)}) {
                QByteArray bytes = stream;
                bytes[at] = char(quint8(bytes.at(at)) ^ change);
                MemTable t;
                try {
                    // A changed stream may either throw ServerError or read. If it reads, every
                    // cell of every row must build without any other exception.
                    t = readBinaryStorage(bytes);
                } catch (const ServerError &) {
                    continue;
                }
                ++read;
                for (int r = 0; r < t.rowCount(); ++r) {
                    for (int c = 0; c < t.columnCount(); ++c)
                        (void)t.cell(r, c);
                }
                QCOMPARE(t.rows().size(), qsizetype(t.rowCount()));
            }
        }
        QVERIFY(read > 0); // some changes (values, flags) still read
    }

    void decodedTableOutlivesBytesItDoesNotOwn()
    {
        const QByteArray stream = writeBinaryStorage(everyType(), QStringLiteral("T"));
        MemTable t;
        {
            std::vector<char> bytes(stream.begin(), stream.end());
            // fromRawData does not copy, so the reader is handed bytes it does not own; the vector
            // is zeroed and freed before the table is compared.
            t = readBinaryStorage(QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size())));
            std::fill(bytes.begin(), bytes.end(), '\0');
        }
        compareTables(everyType(), t);
    }
};

QTEST_GUILESS_MAIN(TestWireFormat)
#include "tst_wireformat.moc"
