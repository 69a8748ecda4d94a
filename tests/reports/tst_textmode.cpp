/*
 * Checks two functions. textModeBytes turns a TextJob of positioned texts into the raw bytes sent
 * to a text printer. modelForName maps a print queue name to a PrinterModel, or to none. The
 * helper smallJob builds one two-page job, so every row shares the same body, and the ESC/P rows
 * compare the complete output as a start sequence plus that body. The PCL test checks only the
 * beginning, a bold text and the end.
 */
#include "client/reports/TextMode.h"

#include <QTest>

// The text mode's bytes and the printer-name mapping list.
class TestTextMode : public QObject
{
    Q_OBJECT
private slots:
    void escPBytes_data();
    void escPBytes();
    void pclBytes();
    void modelByName_data();
    void modelByName();
};

namespace {
// 10 lines by 20 columns; each text is line, column, text and a flag that is true only for
// "Título", which the expected bytes wrap in escape sequences.
TextJob smallJob(FontPitch pitch, LinesPerInch lpp, AccentMode accents)
{
    TextJob t;
    t.lines = 10;
    t.columns = 20;
    t.pitch = pitch;
    t.lpp = lpp;
    t.accents = accents;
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

void TestTextMode::escPBytes_data()
{
    QTest::addColumn<int>("pitch");
    QTest::addColumn<int>("lpp");
    QTest::addColumn<int>("accents");
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QByteArray>("body");
    const QByteArray body1252("EMPRESA\r\n  \x1B"
                              "ET\xEDtulo\x1B"
                              "F   Pag.: 001\r\n\r\nA\xE7\xE3o\r\n\fFIM\r\n\f");
    // With SemAcento each accented letter becomes "?", while Transliterate keeps it as one
    // windows-1252 byte.
    const QByteArray bodyAscii("EMPRESA\r\n  \x1B"
                               "ET?tulo\x1B"
                               "F   Pag.: 001\r\n\r\nA??o\r\n\fFIM\r\n\f");
    // The start sequence holds a zero byte, so its length of 13 is passed explicitly; a plain C
    // string would stop at that zero.
    QTest::newRow("12cpp-6lpp-1252") << int(FontPitch::S12cpp) << int(LinesPerInch::Seis)
                                     << int(AccentMode::Transliterate)
                                     << QByteArray("\x1B@\x1BM\x12\x1BW\x00\x1B"
                                                   "2\x1B"
                                                   "C\x0A",
                                                   13)
                                     << body1252;
    QTest::newRow("17cpp-8lpp-ascii")
        << int(FontPitch::S17cpp) << int(LinesPerInch::Oito) << int(AccentMode::SemAcento)
        << QByteArray("\x1B@\x1BP\x0F\x1BW\x00\x1B"
                      "0\x1B"
                      "C\x0A",
                      13)
        << bodyAscii;
    QTest::newRow("5cpp") << int(FontPitch::S05cpp) << int(LinesPerInch::Seis)
                          << int(AccentMode::Transliterate)
                          << QByteArray("\x1B@\x1BP\x12\x1BW\x01\x1B"
                                        "2\x1B"
                                        "C\x0A",
                                        13)
                          << body1252;
    QTest::newRow("20cpp") << int(FontPitch::S20cpp) << int(LinesPerInch::Seis)
                           << int(AccentMode::Transliterate)
                           << QByteArray("\x1B@\x1BM\x0F\x1BW\x00\x1B"
                                         "2\x1B"
                                         "C\x0A",
                                         13)
                           << body1252;
}

void TestTextMode::escPBytes()
{
    QFETCH(int, pitch);
    QFETCH(int, lpp);
    QFETCH(int, accents);
    QFETCH(QByteArray, start);
    QFETCH(QByteArray, body);
    // The enums travel through the test data as ints and are cast back here.
    const QByteArray bytes =
        textModeBytes(smallJob(FontPitch(pitch), LinesPerInch(lpp), AccentMode(accents)));
    QCOMPARE(bytes, start + body);
}

void TestTextMode::pclBytes()
{
    TextJob t = smallJob(FontPitch::S12cpp, LinesPerInch::Oito, AccentMode::Transliterate);
    // Only the model changes; pitch, spacing and accents match the first ESC/P row except for 8
    // lines per inch.
    t.model = PrinterModel::HP;
    const QByteArray bytes = textModeBytes(t);
    QVERIFY(bytes.startsWith("\x1B"
                             "E\x1B(s12H\x1B&l8D\x1B&l10F"));
    QVERIFY(bytes.contains("\x1B(s3BT\xEDtulo\x1B(s0B"));
    QVERIFY(bytes.endsWith("FIM\r\n\f\x1B"
                           "E"));
}

// Case does not decide the match ("epson-lx300-usb" versus "EPSON_LX-300"). "Stylus" and "usb" are
// checked before "epson", so those queues map to Grafico. "PCL" maps to HP while an "HP_LaserJet"
// queue maps to Grafico. An unmatched name yields no model.
void TestTextMode::modelByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("model"); // -1: not in the list
    QTest::newRow("epson") << "EPSON_LX-300" << int(PrinterModel::Epson);
    QTest::newRow("stylus before epson") << "Epson Stylus C92" << int(PrinterModel::Grafico);
    QTest::newRow("usb before epson") << "epson-lx300-usb" << int(PrinterModel::Grafico);
    QTest::newRow("hp") << "HP_LaserJet_1020" << int(PrinterModel::Grafico);
    QTest::newRow("pcl") << "Generic-PCL-6" << int(PrinterModel::HP);
    QTest::newRow("generic") << "Generico Texto" << int(PrinterModel::Epson);
    QTest::newRow("okidata") << "Okidata ML320" << int(PrinterModel::Epson);
    QTest::newRow("rima") << "Emilia PR" << int(PrinterModel::Rima);
    QTest::newRow("bobina") << "Bematech MP-4200" << int(PrinterModel::Bobina);
    QTest::newRow("unknown") << "Brother_HL" << -1;
}

void TestTextMode::modelByName()
{
    QFETCH(QString, name);
    QFETCH(int, model);
    const std::optional<PrinterModel> m = modelForName(name);
    // An empty optional becomes -1, the data's marker for a name not in the list.
    QCOMPARE(m.has_value() ? int(*m) : -1, model);
}

QTEST_MAIN(TestTextMode)
#include "tst_textmode.moc"
