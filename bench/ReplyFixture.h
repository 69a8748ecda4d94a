/*
 * Builds the shared decode fixture: kRows rows whose every value follows from the row index, so
 * each call yields identical bytes. The table is written once as a binary storage stream, which
 * gives the size and the separate zlib copy, and is then moved into a data set list that the
 * body's JSON encodes in compact form.
 */
#pragma once

#include "wireformat/BinaryStorage.h"
#include "wireformat/DataSetList.h"
#include "wireformat/Zlib.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// The query reply the decode benchmarks share: 50,000 rows x 10 columns (text, integers, dates), as the
// stand-in server writes it (binary stream, zlib level 6, Base64 in the marshalled list).
struct ReplyFixture
{
    static constexpr int kRows = 50000;

    QByteArray reply;      // the whole HTTP body
    QByteArray compressed; // the data set's zlib stream
    // Byte count before compression, beside the compressed stream's own size.
    qsizetype decompressed = 0;

    static ReplyFixture make()
    {
        MemTable t;
        t.addColumn(QStringLiteral("CODIGO"), FieldType::Integer);
        t.addColumn(QStringLiteral("NOME"), FieldType::String, 60);
        t.addColumn(QStringLiteral("CIDADE"), FieldType::String, 40);
        t.addColumn(QStringLiteral("CARTAO"), FieldType::String, 16);
        t.addColumn(QStringLiteral("STATUS"), FieldType::String, 1);
        t.addColumn(QStringLiteral("LOJA"), FieldType::Integer);
        t.addColumn(QStringLiteral("VALOR"), FieldType::LargeInt);
        t.addColumn(QStringLiteral("DATA"), FieldType::Date);
        t.addColumn(QStringLiteral("ALTERADO"), FieldType::DateTime);
        t.addColumn(QStringLiteral("NASCIMENTO"), FieldType::Date);
        static const char *cidades[] = {"São Paulo", "Belo Horizonte", "Curitiba", "Porto Alegre",
                                        "Salvador"};
        // Row 7, for example: CIDADE Curitiba (7 % 5 = 2), CARTAO 6360190000000007, LOJA 1007,
        // VALOR 8641969, ALTERADO seven seconds past midnight.
        for (int i = 0; i < kRows; ++i) {
            t.appendRow({i, QStringLiteral("Beneficiário número %1 da Silva").arg(i),
                         QString::fromUtf8(cidades[i % 5]),
                         QStringLiteral("636019%1").arg(i, 10, 10, QLatin1Char('0')), QStringLiteral("1"),
                         1000 + i % 37, qint64(i) * 1234567, QDate(2020, 1, 1).addDays(i % 2000),
                         QDateTime(QDate(2026, 12, 16), QTime(0, 0).addSecs(i % 86400)),
                         QDate(1950, 1, 1).addDays(i % 20000)});
        }
        ReplyFixture out;
        const QByteArray raw = writeBinaryStorage(t, QStringLiteral("Consulta"));
        out.decompressed = raw.size();
        out.compressed = zlibstream::compress(raw, 6);
        DataSetList list;
        // The table moves into the list only after writeBinaryStorage has read it.
        list.append({QStringLiteral("Consulta"), std::move(t)});
        out.reply = QJsonDocument(QJsonObject{{QStringLiteral("result"), QJsonArray{writeDataSetList(list)}}})
                        .toJson(QJsonDocument::Compact);
        return out;
    }
};
