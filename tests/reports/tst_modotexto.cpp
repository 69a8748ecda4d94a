/*
 * Checks the raw bytes textModeBytes produces for a small two-page TextJob. For the ESC/P path,
 * each data row changes only pitch, line spacing and accent mode, and the whole stream is compared
 * with an expected prefix plus body. For the HP model, only the start, one styled span and the end
 * are checked. The last pair of slots checks modelForName, which turns a printer queue name into a
 * PrinterModel or into no model at all.
 */
#include "client/reports/TextMode.h"

#include <QTest>

// The text mode's bytes and the printer-name mapping list.
class TstModoTexto : public QObject
{
    Q_OBJECT
private slots:
    void bytesEscP_data();
    void bytesEscP();
    void bytesPcl();
    void modeloPorNome_data();
    void modeloPorNome();
};

namespace {
TextJob pequeno(FontPitch fonte, LinesPerInch lpp, AccentMode acentuacao)
{
    TextJob t;
    t.lines = 10;
    t.columns = 20;
    t.pitch = fonte;
    t.lpp = lpp;
    t.accents = acentuacao;
    TextPage p1;
    p1.texts = {{1, 1, QStringLiteral("EMPRESA"), false},
                {2, 3, QStringLiteral("Título"), true},
                {2, 12, QStringLiteral("Pag.: 001"), false},
                {4, 1, QStringLiteral("Ação"), false}};
    TextPage p2;
    p2.texts = {{1, 1, QStringLiteral("FIM"), false}};
    t.pages = {p1, p2};
    return t;
}
} // namespace

void TstModoTexto::bytesEscP_data()
{
    QTest::addColumn<int>("fonte");
    QTest::addColumn<int>("lpp");
    QTest::addColumn<int>("acentuacao");
    QTest::addColumn<QByteArray>("inicio");
    QTest::addColumn<QByteArray>("corpo");
    const QByteArray corpo1252("EMPRESA\r\n  \x1B"
                               "ET\xEDtulo\x1B"
                               "F   Pag.: 001\r\n\r\nA\xE7\xE3o\r\n\fFIM\r\n\f");
    // This is the same layout, but each accented letter becomes a single '?', so "Ação" still
    // takes four bytes.
    const QByteArray corpoAscii("EMPRESA\r\n  \x1B"
                                "ET?tulo\x1B"
                                "F   Pag.: 001\r\n\r\nA??o\r\n\fFIM\r\n\f");
    // The prefix is built with its length, 13, because it holds a zero byte that would end a plain
    // C string early. The rows at 6 lpp have '2' after the fourth escape, and the 8 lpp row has
    // '0'.
    QTest::newRow("12cpp-6lpp-1252") << int(FontPitch::S12cpp) << int(LinesPerInch::Seis)
                                     << int(AccentMode::Transliterate)
                                     << QByteArray("\x1B@\x1BM\x12\x1BW\x00\x1B"
                                                   "2\x1B"
                                                   "C\x0A",
                                                   13)
                                     << corpo1252;
    QTest::newRow("17cpp-8lpp-ascii")
        << int(FontPitch::S17cpp) << int(LinesPerInch::Oito) << int(AccentMode::SemAcento)
        << QByteArray("\x1B@\x1BP\x0F\x1BW\x00\x1B"
                      "0\x1B"
                      "C\x0A",
                      13)
        << corpoAscii;
    // The 5cpp and 20cpp rows reuse the first row's line spacing, accent mode and body. Their
    // prefixes differ from it only in the bytes after the first two escapes.
    QTest::newRow("5cpp") << int(FontPitch::S05cpp) << int(LinesPerInch::Seis)
                          << int(AccentMode::Transliterate)
                          << QByteArray("\x1B@\x1BP\x12\x1BW\x01\x1B"
                                        "2\x1B"
                                        "C\x0A",
                                        13)
                          << corpo1252;
    QTest::newRow("20cpp") << int(FontPitch::S20cpp) << int(LinesPerInch::Seis)
                           << int(AccentMode::Transliterate)
                           << QByteArray("\x1B@\x1BM\x0F\x1BW\x00\x1B"
                                         "2\x1B"
                                         "C\x0A",
                                         13)
                           << corpo1252;
}

void TstModoTexto::bytesEscP()
{
    QFETCH(int, fonte);
    QFETCH(int, lpp);
    QFETCH(int, acentuacao);
    QFETCH(QByteArray, inicio);
    QFETCH(QByteArray, corpo);
    const QByteArray bytes =
        textModeBytes(pequeno(FontPitch(fonte), LinesPerInch(lpp), AccentMode(acentuacao)));
    // The settings travel through the table as int and are cast back to their enums. The stream
    // must match prefix and body byte for byte.
    QCOMPARE(bytes, inicio + corpo);
}

void TstModoTexto::bytesPcl()
{
    TextJob t = pequeno(FontPitch::S12cpp, LinesPerInch::Oito, AccentMode::Transliterate);
    // Only the model changes, which makes the same job come out in the PCL form the slot is named
    // for. The stream must end with the same escape it starts with.
    t.model = PrinterModel::HP;
    const QByteArray bytes = textModeBytes(t);
    QVERIFY(bytes.startsWith("\x1B"
                             "E\x1B(s12H\x1B&l8D\x1B&l10F"));
    QVERIFY(bytes.contains("\x1B(s3BT\xEDtulo\x1B(s0B"));
    QVERIFY(bytes.endsWith("FIM\r\n\f\x1B"
                           "E"));
}

void TstModoTexto::modeloPorNome_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<int>("modelo"); // -1: not in the list
    QTest::newRow("epson") << "EPSON_LX-300" << int(PrinterModel::Epson);
    // Names match regardless of case, and the list is tried in order. "Epson Stylus C92" and
    // "epson-lx300-usb" both contain "epson" yet give Grafico, because an earlier entry matches
    // first.
    QTest::newRow("stylus antes de epson") << "Epson Stylus C92" << int(PrinterModel::Grafico);
    QTest::newRow("usb antes de epson") << "epson-lx300-usb" << int(PrinterModel::Grafico);
    QTest::newRow("hp") << "HP_LaserJet_1020" << int(PrinterModel::Grafico);
    QTest::newRow("pcl") << "Generic-PCL-6" << int(PrinterModel::HP);
    QTest::newRow("generico") << "Generico Texto" << int(PrinterModel::Epson);
    QTest::newRow("okidata") << "Okidata ML320" << int(PrinterModel::Epson);
    QTest::newRow("rima") << "Emilia PR" << int(PrinterModel::Rima);
    QTest::newRow("bobina") << "Bematech MP-4200" << int(PrinterModel::Bobina);
    QTest::newRow("desconhecida") << "Brother_HL" << -1;
}

void TstModoTexto::modeloPorNome()
{
    QFETCH(QString, nome);
    QFETCH(int, modelo);
    const std::optional<PrinterModel> m = modelForName(nome);
    // An empty optional is folded to -1 so it can be compared with the table's marker.
    QCOMPARE(m.has_value() ? int(*m) : -1, modelo);
}

QTEST_MAIN(TstModoTexto)
#include "tst_modotexto.moc"
