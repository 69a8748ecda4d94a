/*
 * Builds the shared ten-column table, one column per field type with four rows of edge values, and
 * compares two tables column by column and then cell by cell. Each QTest macro that fails records
 * the failure and returns from compareTables at that first mismatch.
 */
#pragma once

#include "wireformat/MemTable.h"

#include <QTest>

// Tables the wire-format and data-set tests share.
namespace tablefixtures {

// A table with every column type and the awkward values: accents, nulls, empty text, extremes.
inline MemTable everyType()
{
    MemTable t;
    t.addColumn(QStringLiteral("NOME"), FieldType::String, 40);
    t.addColumn(QStringLiteral("CODIGO"), FieldType::Integer);
    t.addColumn(QStringLiteral("TOTAL"), FieldType::LargeInt);
    t.addColumn(QStringLiteral("VALOR"), FieldType::Float);
    t.addColumn(QStringLiteral("ATIVO"), FieldType::Boolean);
    t.addColumn(QStringLiteral("DATA"), FieldType::Date);
    t.addColumn(QStringLiteral("HORA"), FieldType::Time);
    t.addColumn(QStringLiteral("QUANDO"), FieldType::DateTime);
    t.addColumn(QStringLiteral("FOTO"), FieldType::Blob);
    t.addColumn(QStringLiteral("OBS"), FieldType::Memo);
    // Row 0 holds the top edges: the largest int, a LargeInt of -(2^53 + 1) that a detour through
    // double would round, a blob with a NUL and a 0xFF byte, and a memo with CR LF.
    t.appendRow({QStringLiteral("João D'Ávila ç ã é ü ∑ 😀"), 2147483647, Q_INT64_C(-9007199254740993),
                 1234.5625, true, QDate(2026, 12, 16), QTime(23, 59, 59, 999),
                 QDateTime(QDate(2026, 12, 16), QTime(23, 59, 0)), QByteArray("\x00\xff\x01", 3),
                 QStringLiteral("linha 1\r\nlinha 2")});
    // Row 1 is null in every column, with a null QString for NOME.
    t.appendRow({QString(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                 QVariant(), QVariant(), QVariant()});
    // Row 2 keeps empty text and an empty blob apart from null. The smallest int is written as
    // -2147483647 - 1 because 2147483648 alone is not an int.
    t.appendRow({QStringLiteral(""), -2147483647 - 1, Q_INT64_C(0), -0.1, false, QDate(1, 1, 1), QTime(0, 0),
                 QDateTime(QDate(1899, 12, 30), QTime(0, 0)), QByteArray(""), QStringLiteral("")});
    t.appendRow({QStringLiteral("x"), 0, Q_INT64_C(9223372036854775807), 1e300, true, QDate(9999, 12, 31),
                 QTime(12, 0), QDateTime(QDate(1970, 1, 1), QTime(0, 0, 0, 1)), QVariant(), QVariant()});
    return t;
}

inline void compareTables(const MemTable &a, const MemTable &b)
{
    QCOMPARE(b.columnCount(), a.columnCount());
    for (int c = 0; c < a.columnCount(); ++c) {
        QCOMPARE(b.columns().at(c).name, a.columns().at(c).name);
        QCOMPARE(int(b.columns().at(c).type), int(a.columns().at(c).type));
    }
    QCOMPARE(b.rowCount(), a.rowCount());
    for (int r = 0; r < a.rowCount(); ++r) {
        for (int c = 0; c < a.columnCount(); ++c) {
            const QVariant x = a.cell(r, c), y = b.cell(r, c);
            // Validity is checked before equality, so a cell null on one side fails with its row
            // and column named as a null mismatch rather than as two printed values.
            QVERIFY2(x.isValid() == y.isValid(), qPrintable(QStringLiteral("null at %1,%2").arg(r).arg(c)));
            QVERIFY2(
                x == y,
                qPrintable(QStringLiteral("%1,%2: %3 != %4").arg(r).arg(c).arg(x.toString(), y.toString())));
        }
    }
}

} // namespace tablefixtures
