/*
 * Exercises DataSet, which wraps a table of typed columns with a cursor, an edit buffer, sorting
 * and change signals. Each Qt Test slot gets its table by building it by hand, from the binary
 * storage writer, or from a fixture file. The table reaches the data set by construction,
 * assignment or load. The tests then move the cursor with next, last, prior and setRecNo, read
 * typed values by column name, and edit through edit or append followed by post or cancel. Results
 * are checked against a plain list of rows, or against a second data set given the same steps,
 * while QSignalSpy counts the reset, current, insert, change and remove signals.
 */
#include "client/app/DataSet.h"
#include "tests/wireformat/TableFixtures.h"
#include "wireformat/BinaryStorage.h"
#include "wireformat/ServerError.h"
#include "wireformat/Zlib.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace tablefixtures;

// The client's data set over a decoded or built table: cursor, edit buffer, sort and notifications.
class TestDataSet : public QObject
{
    Q_OBJECT

private slots:
    // A decoded table handed to a data set opens it on its first row, as a loaded result does.
    void decodedTableOpensOnItsFirstRow_data()
    {
        // Both an empty and a non-empty result are covered, since an empty one must still count as
        // open but has no current row.
        QTest::addColumn<int>("rows");
        QTest::newRow("no rows") << 0;
        QTest::newRow("three rows") << 3;
    }

    void decodedTableOpensOnItsFirstRow()
    {
        QFETCH(int, rows);
        // IDs start at 10, so row 0 reads back 10, which tells the first row apart from a default
        // zero.
        MemTable built;
        built.addColumn(QStringLiteral("ID"), FieldType::Integer);
        for (int i = 0; i < rows; ++i)
            built.appendRow({i + 10});
        DataSet t;
        // The spies are attached before the assignment so its signals are counted; one reset and
        // one currentChanged are expected even with no rows.
        QSignalSpy reset(&t, &DataSet::reset);
        QSignalSpy current(&t, &DataSet::currentChanged);
        // Writing and then reading binary storage gives the same round trip a loaded result takes,
        // and assigning the table opens the data set.
        t = readBinaryStorage(writeBinaryStorage(built, QStringLiteral("T")));
        QVERIFY(t.isActive());
        QCOMPARE(t.state(), DataSet::State::Browse);
        // With no rows there is no current record, so recNo is -1 and eof is also true; bof holds
        // in both cases.
        QCOMPARE(t.recNo(), rows ? 0 : -1);
        QCOMPARE(t.eof(), rows == 0);
        QVERIFY(t.bof());
        QCOMPARE(reset.count(), 1);
        QCOMPARE(current.count(), 1);
        // The column was added as "ID" and is read as "id", so lookups ignore case.
        if (rows)
            QCOMPARE(t.asInteger(QStringLiteral("id")), 10);
    }

    // The hand-made stream read through the cursor with the typed reads the windows use.
    void handMadeFixtureThroughTheCursor()
    {
        QFile f(QStringLiteral(RZ_FIXTURE_DIR "/clinics.adbs"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The data set is built straight from the decoded table and opens on its first row without
        // a call to open.
        DataSet t(readBinaryStorage(f.readAll()));
        QCOMPARE(t.asInteger(QStringLiteral("codigo")), 17);
        QCOMPARE(t.asString(QStringLiteral("FANTASIA")), QStringLiteral("Clínica São José"));
        QCOMPARE(t.asFloat(QStringLiteral("SALDO")), 1234.56);
        QCOMPARE(t.asDateTime(QStringLiteral("ALTERADO")), QDateTime(QDate(2026, 12, 16), QTime(23, 59, 30)));
        QCOMPARE(t.value(QStringLiteral("HORA")).toTime(), QTime(8, 5));
        QCOMPARE(t.asBoolean(QStringLiteral("ATIVO")), true);
        QCOMPARE(t.asLargeInt(QStringLiteral("TOTAL")), Q_INT64_C(9007199254740993));
        t.next();
        QCOMPARE(t.asInteger(QStringLiteral("CODIGO")), -2);
        // The second row tells a null string from an empty one: FANTASIA is null while NOME holds
        // an empty string, and asString returns an empty QString for both.
        QVERIFY(t.isNull(QStringLiteral("FANTASIA")));
        QVERIFY(!t.isNull(QStringLiteral("NOME")));
        QCOMPARE(t.asString(QStringLiteral("NOME")), QString());
        QCOMPARE(t.asBoolean(QStringLiteral("ATIVO")), false);
        QVERIFY(t.isNull(QStringLiteral("ALTERADO")));
        // A null date-time reads as an invalid QDateTime rather than throwing.
        QVERIFY(!t.asDateTime(QStringLiteral("ALTERADO")).isValid());
        t.next();
        QCOMPARE(t.asString(QStringLiteral("FANTASIA")), QStringLiteral("Novo"));
        t.next();
        // A further next after the third row moves past the end, so the fixture holds exactly
        // three rows.
        QVERIFY(t.eof());
    }

    // Rows removed, sorted, edited and appended across the 64-row words of the null bits, next to the same
    // changes made to a plain list of rows.
    void columnsFollowAPlainListThroughChanges()
    {
        DataSet t;
        t.addColumn(QStringLiteral("ID"), FieldType::Integer);
        t.addColumn(QStringLiteral("NOME"), FieldType::String);
        t.addColumn(QStringLiteral("VALOR"), FieldType::Float);
        t.addColumn(QStringLiteral("QUANDO"), FieldType::DateTime);
        QList<MemRow> plain;
        for (int i = 0; i < 200; ++i) {
            // Each column goes null on its own period (7, 5, 3 and 11), so null bits fall at
            // unrelated rows across several 64-row words; row 0 is null everywhere, and row 1
            // holds ID 1 and NOME "n198".
            const MemRow row{i % 7 ? QVariant(i) : QVariant(),
                             i % 5 ? QVariant(QStringLiteral("n%1").arg(199 - i)) : QVariant(),
                             i % 3 ? QVariant(i * 0.5) : QVariant(),
                             i % 11 ? QVariant(QDateTime(QDate(2026, 1, 1).addDays(i), QTime(i % 24, 0)))
                                    : QVariant()};
            t.appendRow(row);
            plain.append(row);
        }
        t.open();
        const DataSet before = t; // shares the columns until t changes
        // check compares every cell, with nulls as invalid QVariants, so a shifted null bit shows
        // up as a mismatch.
        auto check = [&] {
            QCOMPARE(t.rowCount(), int(plain.size()));
            for (int r = 0; r < t.rowCount(); ++r) {
                for (int c = 0; c < t.columnCount(); ++c)
                    QCOMPARE(t.cell(r, c), plain.at(r).at(c));
            }
        };
        // The positions sit on both sides of the 64-row boundaries, and 63 is removed twice so the
        // row that slid into it goes too. std::min keeps the cursor on the last row if a position
        // passes the end. The rows go from 200 to 193, and the removal at 190 still falls inside
        // the 194 rows left at that point.
        for (int at : {0, 63, 63, 64, 127, 150, 190}) {
            t.setRecNo(std::min(at, t.rowCount() - 1));
            // The plain list is shortened at recNo before remove is called, because remove moves
            // the cursor.
            plain.removeAt(t.recNo());
            t.remove();
        }
        check();
        t.sortBy(QStringLiteral("NOME"));
        // Models the sort on NOME: nulls come before any value, then names in case-insensitive
        // ascending order. std::stable_sort is used because rows with equal keys must keep their
        // order for the cells to line up.
        std::stable_sort(plain.begin(), plain.end(), [](const MemRow &a, const MemRow &b) {
            return !a.at(1).isValid()
                       ? b.at(1).isValid()
                       : b.at(1).isValid() &&
                             a.at(1).toString().compare(b.at(1).toString(), Qt::CaseInsensitive) < 0;
        });
        check();
        t.sortBy(QStringLiteral("VALOR"), Qt::DescendingOrder);
        // Descending on VALOR puts larger values first and nulls after every value, the reverse of
        // the ascending nulls-first order.
        std::stable_sort(plain.begin(), plain.end(), [](const MemRow &a, const MemRow &b) {
            return a.at(2).isValid() && (!b.at(2).isValid() || a.at(2).toDouble() > b.at(2).toDouble());
        });
        check();
        // Row 70 of the sorted order is edited on both sides; setting NOME to a null QVariant
        // checks that a value can be cleared back to null.
        t.setRecNo(70);
        t.edit();
        t.setValue(QStringLiteral("NOME"), QVariant());
        t.setValue(QStringLiteral("VALOR"), 1.25);
        t.post();
        plain[70][1] = QVariant();
        plain[70][2] = 1.25;
        // An appended row with only ID set posts with its other cells null, as the plain row {999,
        // null, null, null} expects.
        t.append();
        t.setValue(QStringLiteral("ID"), 999);
        t.post();
        plain.append({999, QVariant(), QVariant(), QVariant()});
        check();
        // before still shows 200 rows, and row 1's NOME is "n198" (i = 1 gives 199 − 1), so
        // changing t left the earlier copy as it was.
        QCOMPARE(before.rowCount(), 200);
        QCOMPARE(before.cell(1, 1).toString(), QStringLiteral("n198"));
    }

    // A read stream keeps its rows stored until they are needed; every operation must see the same table as
    // one loaded with built rows.
    void decodedTableActsAsALoadedOne_data()
    {
        // Each row names one operation, applied alike to a decoded and a built data set.
        QTest::addColumn<QString>("operation");
        for (const char *op : {"read", "edit second row", "edit then cancel", "append", "append row",
                               "remove second row", "sort", "last and prior", "edit a copy", "rows",
                               "close and add a column", "assign from another"})
            QTest::newRow(op) << QString::fromLatin1(op);
    }

    void decodedTableActsAsALoadedOne()
    {
        QFETCH(QString, operation);
        // The stream is zlib-compressed before it is read, so readBinaryStorage is handed the
        // compressed form.
        const QByteArray stream = zlibstream::compress(writeBinaryStorage(everyType(), QStringLiteral("T")));
        DataSet decoded(readBinaryStorage(stream));
        const MemTable built = readBinaryStorage(stream);
        DataSet loaded;
        // loaded gets the same columns and rows through load, so it holds built rows that match
        // the decoded ones.
        loaded.load(built.columns(), built.rows());
        // The lambda runs the named operation on whichever data set is passed; a failing QCOMPARE
        // inside it returns only from the lambda.
        const auto apply = [&](DataSet &t) {
            const QString name = QStringLiteral("NOME");
            if (operation == QLatin1String("edit second row")) {
                t.next();
                QCOMPARE(t.asString(name), QString());
                t.edit();
                t.setValue(name, QStringLiteral("novo"));
                t.post();
            } else if (operation == QLatin1String("edit then cancel")) {
                t.edit();
                t.setValue(name, QStringLiteral("novo"));
                t.cancel();
            } else if (operation == QLatin1String("append")) {
                t.append();
                t.setValue(QStringLiteral("CODIGO"), 7);
                t.post();
            } else if (operation == QLatin1String("append row")) {
                t.appendRow({QStringLiteral("fim"), 8});
            } else if (operation == QLatin1String("remove second row")) {
                t.next();
                t.remove();
            } else if (operation == QLatin1String("sort")) {
                t.sortBy(QStringLiteral("CODIGO"), Qt::DescendingOrder);
            } else if (operation == QLatin1String("last and prior")) {
                t.last();
                t.prior();
            } else if (operation == QLatin1String("edit a copy")) {
                // The edit is made on a copy, and the final table comparison checks that t was
                // left as it was.
                DataSet copy(t);
                copy.edit();
                copy.setValue(name, QStringLiteral("só na cópia"));
                copy.post();
                QCOMPARE(copy.asString(name), QStringLiteral("só na cópia"));
            } else if (operation == QLatin1String("rows")) {
                // The everyType fixture holds four rows of ten columns.
                QCOMPARE(t.rows().size(), qsizetype(4));
                QCOMPARE(t.rows().at(0).size(), qsizetype(10));
            } else if (operation == QLatin1String("close and add a column")) {
                // Closing, adding a column and reopening means the decoded rows must gain the new
                // column just as built rows do.
                t.close();
                t.addColumn(QStringLiteral("EXTRA"), FieldType::Integer);
                t.open();
            } else if (operation == QLatin1String("assign from another")) {
                // Assigning from a second decoded set must carry over its cursor, moved to row 1,
                // as well as its rows.
                DataSet other(readBinaryStorage(stream));
                other.next();
                t = other;
            }
        };
        apply(decoded);
        // A failed check inside the lambda only leaves the lambda, so the test stops here instead
        // of running the loaded set after a failure.
        if (QTest::currentTestFailed())
            return;
        apply(loaded);
        // After the tables match, the cursor position, the bof and eof flags, the state and every
        // current value must match as well.
        compareTables(loaded.table(), decoded.table());
        QCOMPARE(decoded.recNo(), loaded.recNo());
        QCOMPARE(decoded.eof(), loaded.eof());
        QCOMPARE(decoded.bof(), loaded.bof());
        QCOMPARE(decoded.state(), loaded.state());
        for (int c = 0; c < decoded.columnCount(); ++c)
            QCOMPARE(decoded.currentValue(c), loaded.currentValue(c));
    }

    // Names match whatever their case, and typed reads convert between column types. A String
    // column holding " 42 " reads as the integer 42, and a DateTime column reads as text in
    // day/month/year hours:minutes:seconds form. An unknown name, a conversion that can't be made,
    // or a row value that doesn't fit its column type throws ServerError.
    void tableReadsByCaseInsensitiveNameAndConverts()
    {
        DataSet t;
        t.addColumn(QStringLiteral("Codigo"), FieldType::String);
        t.addColumn(QStringLiteral("DtHoje"), FieldType::DateTime);
        t.appendRow({QStringLiteral(" 42 "), QDateTime(QDate(2026, 1, 2), QTime(23, 59))});
        t.open();
        QCOMPARE(t.asInteger(QStringLiteral("CODIGO")), 42);
        QCOMPARE(t.fieldByName(QStringLiteral("dthoje")).asDateTime().date(), QDate(2026, 1, 2));
        QCOMPARE(t.asString(QStringLiteral("DTHOJE")), QStringLiteral("02/01/2026 23:59:00"));
        QVERIFY_THROWS_EXCEPTION(ServerError, t.asString(QStringLiteral("NADA")));
        QVERIFY_THROWS_EXCEPTION(ServerError, t.asInteger(QStringLiteral("DTHOJE")));
        QVERIFY_THROWS_EXCEPTION(ServerError,
                                 t.appendRow({QStringLiteral("1"), QStringLiteral("não é data")}));
    }

    void tableEditingAndNotifications()
    {
        DataSet t;
        t.addColumn(QStringLiteral("ID"), FieldType::Integer);
        t.addColumn(QStringLiteral("NOME"), FieldType::String);
        t.open();
        // An open table with no rows reports eof.
        QVERIFY(t.eof());
        QSignalSpy inserted(&t, &DataSet::rowInserted);
        QSignalSpy changed(&t, &DataSet::rowChanged);
        QSignalSpy removed(&t, &DataSet::rowRemoved);
        QSignalSpy reset(&t, &DataSet::reset);

        t.append();
        t.setValue(QStringLiteral("id"), 2);
        t.setValue(QStringLiteral("nome"), QStringLiteral("b"));
        QCOMPARE(t.asString(QStringLiteral("NOME")), QStringLiteral("b")); // reads see the buffer
        t.post();
        t.append();
        t.setValue(QStringLiteral("ID"), QStringLiteral("1"));
        // The append with ID given as the text "1" is cancelled and the row count stays at 1, so
        // cancel drops the buffer without inserting; a numeric text is still accepted while the
        // buffer is open.
        t.cancel();
        QCOMPARE(t.rowCount(), 1);
        t.append();
        t.setValue(QStringLiteral("ID"), 1);
        t.setValue(QStringLiteral("NOME"), QStringLiteral("a"));
        t.post();
        t.append();
        t.setValue(QStringLiteral("ID"), 3);
        t.post();
        // Three posted appends give three rowInserted signals, and the last append leaves the
        // cursor on the new row at index 2.
        QCOMPARE(inserted.count(), 3);
        QCOMPARE(t.recNo(), 2);

        t.setRecNo(0);
        t.edit();
        t.setValue(QStringLiteral("NOME"), QStringLiteral("B"));
        t.post();
        QCOMPARE(changed.count(), 1);
        // rowChanged carries the edited row's index as its first argument.
        QCOMPARE(changed.at(0).at(0).toInt(), 0);

        t.sortBy(QStringLiteral("ID"));
        // After sorting, the current row reads ID 1, the smallest.
        QCOMPARE(t.asInteger(QStringLiteral("ID")), 1);
        t.sortBy(QStringLiteral("NOME"), Qt::DescendingOrder);
        // The rows hold "B", "a" and null; in descending order "B" reads first.
        QCOMPARE(t.asString(QStringLiteral("NOME")), QStringLiteral("B"));
        t.last();
        QVERIFY(t.isNull(QStringLiteral("NOME"))); // nulls sort first, so last when descending
        t.remove();
        QCOMPARE(removed.count(), 1);
        QCOMPARE(t.rowCount(), 2);
        // Each sortBy raises reset, so the two sorts give at least two.
        QVERIFY(reset.count() >= 2);

        QVERIFY_THROWS_EXCEPTION(ServerError, t.setValue(QStringLiteral("ID"), 5)); // not editing
        t.append();
        // While appending, text that can't become an integer is refused with ServerError.
        QVERIFY_THROWS_EXCEPTION(ServerError, t.setValue(QStringLiteral("ID"), QStringLiteral("x")));
        t.cancel();

        // close drops the rows but keeps the two columns; clear then removes the columns as well.
        t.close();
        QVERIFY(t.eof());
        QCOMPARE(t.rowCount(), 0);
        QCOMPARE(t.columnCount(), 2);
        t.clear();
        QCOMPARE(t.columnCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestDataSet)
#include "tst_dataset.moc"
