/*
 * Checks the text output of the authorisations report. pageFrame writes body rows through the
 * job's own calls and compares the text of the single finished job with a golden file named after
 * the data row. The other slots check page numbers past 999, the footer setting being read again
 * at every page, the fixed-width body line and the card text. initTestCase installs a Services
 * fake with a fixed today and sets the login's company name and card prefix before any slot runs.
 */
#include "client/app/LoginState.h"
#include "client/app/Services.h"
#include "client/reports/uRelAutorizacoes.h"
#include "tests/reports/ReportFixture.h"

#include <QApplication>

// The page frame of every report (header, footer, offsets, page breaks) and the report's body lines, read
// as plain text.
class TestPages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void pageFrame_data();
    void pageFrame();
    void pageNumberPast999();
    void footerFollowsTheSetting();
    void bodyLineFields_data();
    void bodyLineFields();
    void cardTexts_data();
    void cardTexts();
};

namespace {
// The report's dates on a fixed day.
struct FixedDay : Services
{
    QDate today() override { return QDate(2026, 12, 17); }
} fixedDay;
} // namespace

void TestPages::initTestCase()
{
    installServices(&fixedDay);
    loginState().NomeEmpresa = QStringLiteral("CLINICA SAO LUCAS");
    loginState().PrefixoCartao = QStringLiteral("636019");
}

void TestPages::pageFrame_data()
{
    // ini holds raw bytes written to the report's settings file before LoadRel; an empty array
    // keeps the defaults. The rows mix CRLF and LF line ends, and "Não" is written with a single
    // Latin-1 byte for 'ã'. This way both line-end styles and that byte are covered by the
    // goldens.
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("columnTitles");
    QTest::addColumn<int>("bodyLines");
    QTest::addColumn<bool>("withNames");

    const QString titles = TFrelAutorizacoes::kColumnTitles;
    QTest::newRow("default") << QByteArray() << titles << 3 << false;
    QTest::newRow("offsets") << QByteArray("[REL_AUTORIZACOES]\r\nLIN_INI=2\r\nCOL_INI=3\r\n") << titles << 2
                             << false;
    QTest::newRow("no-header") << QByteArray("[REL_AUTORIZACOES]\r\nCABECALHO=N\xE3o\r\n") << titles << 2
                               << false;
    QTest::newRow("no-column-titles") << QByteArray() << QString() << 2 << false;
    QTest::newRow("no-footer") << QByteArray("[REL_AUTORIZACOES]\nRODAPE=sim\n") << titles << 1 << false;
    // 57 body lines fit between line 7 and line 63; the 58th row opens the third page.
    QTest::newRow("page-break") << QByteArray() << titles << 115 << false;
    // In this row each body row takes two lines. The page-break check runs only after both, so a
    // row and its name line always land on the same page.
    QTest::newRow("with-names") << QByteArray("[REL_AUTORIZACOES]\nLIN=20\n") << titles << 9 << true;
    // With no rows there is still one job, and the total line is its only body text.
    QTest::newRow("zero") << QByteArray() << titles << 0 << false;
}

// The report's loop in small: body lines at the job's LinhaAtual, a new page once it passes lines - 3, the
// total one line below.
void TestPages::pageFrame()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, columnTitles);
    QFETCH(int, bodyLines);
    QFETCH(bool, withNames);
    // r.jobs holds what Fechar hands over, and the slot expects exactly one job.
    ReportFixture r;
    if (!ini.isEmpty())
        r.writeIni(ini);
    r.job.LoadRel(TFrelAutorizacoes::kSection, 96, QStringLiteral("S12cpp"));
    r.job.Configura(TFrelAutorizacoes::kTitle, QStringLiteral("Periodo: 01/12/2026 a 17/12/2026"),
                    columnTitles, 96, QString());
    TextPrinter &rdp = r.job.RDP();
    rdp.Abrir();
    // The day cycles from 01 to 17 through 1 + i % 17, the minute through i % 60, and the
    // dependent through i % 3, so holder and dependents 1 and 2 take turns. Worked example: i = 20
    // gives day 04, minute 20 and dependent 2.
    for (int i = 0; i < bodyLines; ++i) {
        r.job.ImprimeTexto(r.job.LinhaAtual(), 1,
                           TFrelAutorizacoes::bodyLine(
                               QStringLiteral("%1/12/2026").arg(1 + i % 17, 2, 10, QLatin1Char('0')),
                               QStringLiteral("08:%1").arg(i % 60, 2, 10, QLatin1Char('0')),
                               TFrelAutorizacoes::cardText(QStringLiteral("91"), QStringLiteral("17"),
                                                           QStringLiteral("000123"), i % 3),
                               QString::number(1000 + i), QStringLiteral("10101012"),
                               QStringLiteral("ANTONIO SILVA")));
        r.job.advanceLine();
        if (withNames) {
            r.job.ImprimeTexto(r.job.LinhaAtual(), 13, QStringLiteral("USUARIO: MARIA DA SILVA"));
            r.job.advanceLine();
        }
        // The check comes after advanceLine, so it sees the line the next row would use. No row
        // starts below TamanhoQteLinhas - 3.
        if (r.job.LinhaAtual() > rdp.TamanhoQteLinhas - 3)
            rdp.Novapagina();
    }
    r.job.advanceLine();
    r.job.ImprimeTexto(r.job.LinhaAtual(), 1,
                       QStringLiteral("TOTAL DE AUTORIZACOES: ") + QString::number(bodyLines));
    rdp.Fechar();
    QCOMPARE(r.jobs.size(), 1);
    // The data tag names the golden file, so renaming a row needs a golden file with the new name.
    QVERIFY(matchesGolden(QString::fromLatin1(QTest::currentDataTag()), r.jobs.first().asText()));
}

void TestPages::pageNumberPast999()
{
    ReportFixture r;
    r.job.LoadRel(TFrelAutorizacoes::kSection, 96, QStringLiteral("S12cpp"));
    r.job.Configura(QStringLiteral("T"), QString(), QString(), 10, QString());
    r.job.RDP().Abrir();
    // Abrir opens page 1 and each of the 1000 calls adds another, giving 1001 pages.
    for (int i = 1; i < 1001; ++i)
        r.job.RDP().Novapagina();
    r.job.RDP().Fechar();
    const TextJob &t = r.jobs.first();
    QCOMPARE(t.pages.size(), 1001);
    // grid lays a page out as lines by columns, and at(1) is its second line, where the page
    // number sits. indexOf counts from 0, so 96 - 16 - 1 = 79 is column 80 counted from 1.
    const auto line2 = [&](int page) { return t.pages.at(page - 1).grid(t.lines, t.columns).at(1).text; };
    // The page number is printed in three digits and wraps: page 1000 shows "000" and page 1001
    // shows "001".
    QVERIFY(line2(999).trimmed().endsWith(QLatin1String("Pag.: 999")));
    QVERIFY(line2(1000).trimmed().endsWith(QLatin1String("Pag.: 000")));
    QVERIFY(line2(1001).trimmed().endsWith(QLatin1String("Pag.: 001")));
    // "Pag.: " starts 16 columns from the right edge.
    QCOMPARE(line2(1).indexOf(QLatin1String("Pag.: ")), 96 - 16 - 1);
}

// The "Sim" test of header and footer reads the working copy at every page.
void TestPages::footerFollowsTheSetting()
{
    ReportFixture r;
    r.job.LoadRel(TFrelAutorizacoes::kSection, 96, QStringLiteral("S12cpp"));
    r.job.Configura(QStringLiteral("T"), QString(), QString(), 5, QString());
    r.job.RDP().Abrir();
    r.change([](ReportValues &v) { v.footer = QStringLiteral("Não"); });
    r.job.RDP().Novapagina();
    r.change([](ReportValues &v) { v.footer = QStringLiteral("Sim"); });
    r.job.RDP().Fechar();
    const TextJob &t = r.jobs.first();
    QCOMPARE(t.pages.at(0).grid(66, 96).at(64).text.trimmed(), QString());
    QCOMPARE(t.pages.at(1).grid(66, 96).at(64).text.trimmed(), QStringLiteral("====="));
}

void TestPages::bodyLineFields_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("line");
    // The "cut" row shows the field widths: 12, 7, 18, 10, 14 and 20, which is 81 in all. Each
    // field is cut to its width or padded with spaces on the right, so "1234" gets six trailing
    // spaces and six empty fields give 81 spaces.
    QTest::newRow("fit") << QStringList{"17/12/2026", "08:05",    "91/000123-1",
                                        "1234",       "10101012", "ANTONIO SILVA"}
                         << QStringLiteral("17/12/2026  08:05  91/000123-1       1234      10101012      "
                                           "ANTONIO SILVA       ");
    QTest::newRow("cut") << QStringList{"17/12/2026 10:00:00",    "08:05:33",
                                        "6360199110001234567890", "12345678901",
                                        "123456789012345",        "MARIA APARECIDA DOS SANTOS"}
                         << QStringLiteral("17/12/2026 1"
                                           "08:05:3"
                                           "636019911000123456"
                                           "1234567890"
                                           "12345678901234"
                                           "MARIA APARECIDA DOS ");
    QTest::newRow("empty") << QStringList{"", "", "", "", "", ""} << QString(81, QLatin1Char(' '));
}

void TestPages::bodyLineFields()
{
    QFETCH(QStringList, fields);
    QFETCH(QString, line);
    QCOMPARE(TFrelAutorizacoes::bodyLine(fields.at(0), fields.at(1), fields.at(2), fields.at(3), fields.at(4),
                                         fields.at(5)),
             line);
}

void TestPages::cardTexts_data()
{
    QTest::addColumn<QString>("franchise");
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("dependent");
    QTest::addColumn<QString>("text");
    // With dependent 0 or a negative one, the text is the login's PrefixoCartao "636019" followed
    // by digits with no separators. With a positive dependent, it is franchise/code-dependent and
    // the card is not used, as the empty card in the "dependent" row shows. A dependent of 10
    // keeps both digits.
    QTest::newRow("holder") << "91"
                            << "17"
                            << "000123" << 0
                            << "636019911000123"
                               "7";
    QTest::newRow("holder-negative") << "92"
                                     << "24"
                                     << "000789" << -1 << "6360199220007894";
    QTest::newRow("dependent") << "1234"
                               << ""
                               << "56789" << 2 << "1234/56789-2";
    QTest::newRow("dependent-10") << "91"
                                  << "17"
                                  << "000123" << 10 << "91/000123-10";
}

void TestPages::cardTexts()
{
    QFETCH(QString, franchise);
    QFETCH(QString, card);
    QFETCH(QString, code);
    QFETCH(int, dependent);
    QFETCH(QString, text);
    QCOMPARE(TFrelAutorizacoes::cardText(franchise, card, code, dependent), text);
}

QTEST_MAIN(TestPages)
#include "tst_pages.moc"
