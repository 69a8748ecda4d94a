/*
 * Checks the text output of the authorisations report through the form's frdp. Body rows are
 * written with the free ImprimeTexto and the shared LinhaAtual counter, and each finished job is
 * compared with a golden file named after its data row. The remaining slots cover page numbers
 * past 999, the "Erodape" combo box being read at every page, linhaCorpo's fixed widths and
 * textoCartao. initTestCase fixes today, the company name and the card prefix for every slot.
 */
#include "client/app/LoginState.h"
#include "client/app/Services.h"
#include "client/reports/uRelAutorizacoes.h"
#include "tests/reports/Relatorio.h"
#include "tests/support/Controls.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

// The page frame of every report (header, footer, offsets, page breaks) and the report's body lines, read
// as plain text.
class TstPaginas : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void paginas_data();
    void paginas();
    void paginaPassadaDe999();
    void rodapeSegueOControle();
    void campos_data();
    void campos();
    void cartoes_data();
    void cartoes();
};

namespace {
// The report's dates on a fixed day.
struct Servicos : Services
{
    QDate today() override { return QDate(2026, 12, 17); }
} servicos;
} // namespace

void TstPaginas::initTestCase()
{
    installServices(&servicos);
    loginState().NomeEmpresa = QStringLiteral("CLINICA SAO LUCAS");
    loginState().PrefixoCartao = QStringLiteral("636019");
}

void TstPaginas::paginas_data()
{
    // An empty ini leaves the settings file alone. The other rows use CRLF or LF line ends and a
    // single Latin-1 byte for 'ã', so the goldens cover how each is read.
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("cab03");
    QTest::addColumn<int>("linhasCorpo");
    QTest::addColumn<bool>("comNome");

    const QString colunas = TFrelAutorizacoes::colunas;
    QTest::newRow("padrao") << QByteArray() << colunas << 3 << false;
    QTest::newRow("deslocamentos") << QByteArray("[REL_AUTORIZACOES]\r\nLIN_INI=2\r\nCOL_INI=3\r\n")
                                   << colunas << 2 << false;
    QTest::newRow("sem-cabecalho") << QByteArray("[REL_AUTORIZACOES]\r\nCABECALHO=N\xE3o\r\n") << colunas << 2
                                   << false;
    QTest::newRow("cab03-vazio") << QByteArray() << QString() << 2 << false;
    QTest::newRow("sem-rodape") << QByteArray("[REL_AUTORIZACOES]\nRODAPE=sim\n") << colunas << 1 << false;
    // 57 body lines fit between line 7 and line 63; the 58th row opens the third page.
    QTest::newRow("quebra") << QByteArray() << colunas << 115 << false;
    // Each row here prints a second line with the user's name. The break check runs after both
    // lines, so the pair never splits across pages.
    QTest::newRow("com-nome") << QByteArray("[REL_AUTORIZACOES]\nLIN=20\n") << colunas << 9 << true;
    // With no rows there is still exactly one job, holding the total line.
    QTest::newRow("zero") << QByteArray() << colunas << 0 << false;
}

// The report's loop in small: body lines at LinhaAtual, a new page once LinhaAtual passes lines - 3, the
// total one line below.
void TstPaginas::paginas()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, cab03);
    QFETCH(int, linhasCorpo);
    QFETCH(bool, comNome);
    // r.trabalhos receives the job that Fechar completes, and the slot expects exactly one.
    RelatorioTeste r;
    if (!ini.isEmpty())
        r.escreveIni(ini);
    r.frdp.LoadRel(TFrelAutorizacoes::secao, 96, QStringLiteral("S12cpp"));
    r.frdp.Configura(TFrelAutorizacoes::titulo, QStringLiteral("Periodo: 01/12/2026 a 17/12/2026"), cab03, 96,
                     QString());
    TextPrinter &rdp = r.frdp.RDP;
    rdp.Abrir();
    // LinhaAtual is a shared counter, not a member of r, so the loop moves it by hand, one line
    // per ImprimeTexto.
    for (int i = 0; i < linhasCorpo; ++i) {
        // Worked example for i = 20: day 1 + 20 % 17 = 04, minute 20, and dependent 20 % 3 = 2.
        // Rows cycle through holder, dependent 1 and dependent 2.
        ImprimeTexto(LinhaAtual, 1,
                     TFrelAutorizacoes::linhaCorpo(
                         QStringLiteral("%1/12/2026").arg(1 + i % 17, 2, 10, QLatin1Char('0')),
                         QStringLiteral("08:%1").arg(i % 60, 2, 10, QLatin1Char('0')),
                         TFrelAutorizacoes::textoCartao(QStringLiteral("91"), QStringLiteral("17"),
                                                        QStringLiteral("000123"), i % 3),
                         QString::number(1000 + i), QStringLiteral("10101012"),
                         QStringLiteral("ANTONIO SILVA")));
        LinhaAtual += 1;
        if (comNome) {
            ImprimeTexto(LinhaAtual, 13, QStringLiteral("USUARIO: MARIA DA SILVA"));
            LinhaAtual += 1;
        }
        // The check sees the line the next row would take, so no row starts below TamanhoQteLinhas
        // - 3.
        if (LinhaAtual > rdp.TamanhoQteLinhas - 3)
            rdp.Novapagina();
    }
    LinhaAtual += 1;
    ImprimeTexto(LinhaAtual, 1, QStringLiteral("TOTAL DE AUTORIZACOES: ") + QString::number(linhasCorpo));
    rdp.Fechar();
    QCOMPARE(r.trabalhos.size(), 1);
    // The data tag is the golden file's name, so a renamed row needs a golden file with the new
    // name.
    QVERIFY(confereGolden(QString::fromLatin1(QTest::currentDataTag()), r.trabalhos.first().comoTexto()));
}

void TstPaginas::paginaPassadaDe999()
{
    RelatorioTeste r;
    r.frdp.LoadRel(TFrelAutorizacoes::secao, 96, QStringLiteral("S12cpp"));
    r.frdp.Configura(QStringLiteral("T"), QString(), QString(), 10, QString());
    r.frdp.RDP.Abrir();
    for (int i = 1; i < 1001; ++i)
        r.frdp.RDP.Novapagina();
    r.frdp.RDP.Fechar();
    const TextJob &t = r.trabalhos.first();
    QCOMPARE(t.paginas.size(), 1001);
    // grade lays a page out as linhas by colunas, and index 1 is its second line, where "Pag.: "
    // sits. Positions in texto count from 0, so 96 - 16 - 1 = 79 is column 80.
    const auto linha2 = [&](int pagina) {
        return t.paginas.at(pagina - 1).grade(t.linhas, t.colunas).at(1).texto;
    };
    // The page number keeps three digits and wraps, so page 1000 reads "000" and page 1001 reads
    // "001".
    QVERIFY(linha2(999).trimmed().endsWith(QLatin1String("Pag.: 999")));
    QVERIFY(linha2(1000).trimmed().endsWith(QLatin1String("Pag.: 000")));
    QVERIFY(linha2(1001).trimmed().endsWith(QLatin1String("Pag.: 001")));
    // "Pag.: " starts 16 columns from the right edge.
    QCOMPARE(linha2(1).indexOf(QLatin1String("Pag.: ")), 96 - 16 - 1);
}

// The "Sim" test of header and footer reads the controls at every page.
void TstPaginas::rodapeSegueOControle()
{
    RelatorioTeste r;
    r.frdp.LoadRel(TFrelAutorizacoes::secao, 96, QStringLiteral("S12cpp"));
    r.frdp.Configura(QStringLiteral("T"), QString(), QString(), 5, QString());
    r.frdp.RDP.Abrir();
    control<QComboBox>(&r.frdp, "Erodape")->setCurrentText(QStringLiteral("Não"));
    r.frdp.RDP.Novapagina();
    control<QComboBox>(&r.frdp, "Erodape")->setCurrentText(QStringLiteral("Sim"));
    r.frdp.RDP.Fechar();
    const TextJob &t = r.trabalhos.first();
    QCOMPARE(t.paginas.at(0).grade(66, 96).at(64).texto.trimmed(), QString());
    QCOMPARE(t.paginas.at(1).grade(66, 96).at(64).texto.trimmed(), QStringLiteral("====="));
}

void TstPaginas::campos_data()
{
    QTest::addColumn<QStringList>("campos");
    QTest::addColumn<QString>("linha");
    // The "cortados" row gives the widths 12, 7, 18, 10, 14 and 20, which is 81 characters.
    // Shorter fields are padded with spaces on the right, so "08:05" becomes "08:05" plus two
    // spaces.
    QTest::newRow("cabem") << QStringList{"17/12/2026", "08:05",    "91/000123-1",
                                          "1234",       "10101012", "ANTONIO SILVA"}
                           << QStringLiteral("17/12/2026  08:05  91/000123-1       1234      10101012      "
                                             "ANTONIO SILVA       ");
    QTest::newRow("cortados") << QStringList{"17/12/2026 10:00:00",    "08:05:33",
                                             "6360199110001234567890", "12345678901",
                                             "123456789012345",        "MARIA APARECIDA DOS SANTOS"}
                              << QStringLiteral("17/12/2026 1"
                                                "08:05:3"
                                                "636019911000123456"
                                                "1234567890"
                                                "12345678901234"
                                                "MARIA APARECIDA DOS ");
    // Six empty fields still fill the full 81 columns with spaces.
    QTest::newRow("vazios") << QStringList{"", "", "", "", "", ""} << QString(81, QLatin1Char(' '));
}

void TstPaginas::campos()
{
    QFETCH(QStringList, campos);
    QFETCH(QString, linha);
    QCOMPARE(TFrelAutorizacoes::linhaCorpo(campos.at(0), campos.at(1), campos.at(2), campos.at(3),
                                           campos.at(4), campos.at(5)),
             linha);
}

void TstPaginas::cartoes_data()
{
    QTest::addColumn<QString>("franquia");
    QTest::addColumn<QString>("cartao");
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<int>("dependente");
    QTest::addColumn<QString>("texto");
    // A holder (dependent 0 or below) gets the login prefix "636019" set in initTestCase, then
    // digits with no separators. A positive dependent gets franquia/codigo-dependente with no
    // prefix, and cartao is left out. A dependent of 10 keeps both digits.
    QTest::newRow("titular") << "91"
                             << "17"
                             << "000123" << 0
                             << "636019911000123"
                                "7";
    QTest::newRow("titular-negativo") << "92"
                                      << "24"
                                      << "000789" << -1 << "6360199220007894";
    QTest::newRow("dependente") << "1234"
                                << ""
                                << "56789" << 2 << "1234/56789-2";
    QTest::newRow("dependente-10") << "91"
                                   << "17"
                                   << "000123" << 10 << "91/000123-10";
}

void TstPaginas::cartoes()
{
    QFETCH(QString, franquia);
    QFETCH(QString, cartao);
    QFETCH(QString, codigo);
    QFETCH(int, dependente);
    QFETCH(QString, texto);
    QCOMPARE(TFrelAutorizacoes::textoCartao(franquia, cartao, codigo, dependente), texto);
}

QTEST_MAIN(TstPaginas)
#include "tst_paginas.moc"
