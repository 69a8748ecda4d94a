/*
 * Table-driven checks of the string, number, date and access helpers, each test function fed by
 * its _data rows. codificaSenha sets the shared addend list through PasswordAddends, and temAcesso
 * sets the login state's access string. Both put that shared state back at the end, so later rows
 * and tests start from the same point.
 */
#include "client/app/LoginState.h"
#include "common/PasswordAddends.h"
#include "common/uFuncoes.h"

#include <QTest>

class TestUFuncoes : public QObject
{
    Q_OBJECT
private slots:
    void preenche_data();
    void preenche();
    void centraliza_data();
    void centraliza();
    void copia_data();
    void copia();
    void apara();
    void extraiToken_data();
    void extraiToken();
    void aspas_data();
    void aspas();
    void numeroComZeros_data();
    void numeroComZeros();
    void dataSQL();
    void formataFone_data();
    void formataFone();
    void filtros_data();
    void filtros();
    void inteiroDecimal_data();
    void inteiroDecimal();
    void codificaSenha_data();
    void codificaSenha();
    void temAcesso_data();
    void temAcesso();
};

void TestUFuncoes::preenche_data()
{
    QTest::addColumn<bool>("right");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("fill");
    QTest::addColumn<QString>("expected");
    // PreencheDireita pads on the right and, when too long, keeps the start; a width of 0 gives an
    // empty string.
    QTest::newRow("right short") << true << "abc" << 6 << " "
                                 << "abc   ";
    QTest::newRow("right long loses end") << true << "abcdefgh" << 6 << " "
                                          << "abcdef";
    QTest::newRow("right zero width") << true << "abc" << 0 << " "
                                      << "";
    // PreencheEsquerda pads on the left and, when too long, keeps the end: 10 digits in width 8
    // lose "12".
    QTest::newRow("left short") << false << "123" << 8 << "0"
                                << "00000123";
    QTest::newRow("left long loses beginning") << false << "1234567890" << 8 << "0"
                                               << "34567890";
    QTest::newRow("left exact") << false << "12345678" << 8 << "0"
                                << "12345678";
    QTest::newRow("left empty") << false << "" << 3 << "0"
                                << "000";
}

void TestUFuncoes::preenche()
{
    QFETCH(bool, right);
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QString, fill);
    QFETCH(QString, expected);
    const QString r =
        right ? PreencheDireita(text, width, fill.at(0)) : PreencheEsquerda(text, width, fill.at(0));
    QCOMPARE(r, expected);
}

void TestUFuncoes::centraliza_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("expected");
    // 10 - 3 leaves 7 padding characters: 3 go left and the odd one makes 4 on the right.
    QTest::newRow("odd space extra on right") << "ABC" << 10 << "===ABC====";
    QTest::newRow("even space") << "AB" << 6 << "==AB==";
    // Text that is too long keeps its start.
    QTest::newRow("longer than width cut") << "ABCDEFGH" << 4 << "ABCD";
    QTest::newRow("exact") << "ABCD" << 4 << "ABCD";
}

void TestUFuncoes::centraliza()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QString, expected);
    QCOMPARE(Centraliza(text, width, QLatin1Char('=')), expected);
}

void TestUFuncoes::copia_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("expected");
    // Positions are 1-based: "abc" has positions 1 to 3, so 4 is past the end and gives nothing.
    QTest::newRow("past end") << "abc" << 4 << 1 << "";
    // Count 0 takes everything from the position on: from 3 in "abcdef" gives "cdef".
    QTest::newRow("count 0 to end") << "abcdef" << 3 << 0 << "cdef";
    QTest::newRow("middle") << "abcdef" << 2 << 3 << "bcd";
    // A count past the end stops there: 10 characters from 5 give only "ef".
    QTest::newRow("count beyond end") << "abcdef" << 5 << 10 << "ef";
    QTest::newRow("first") << "abcdef" << 1 << 1 << "a";
}

void TestUFuncoes::copia()
{
    QFETCH(QString, text);
    QFETCH(int, position);
    QFETCH(int, count);
    QFETCH(QString, expected);
    QCOMPARE(Copia(text, position, count), expected);
}

void TestUFuncoes::apara()
{
    // Blanks, tabs and line ends go at both sides; inner blanks stay.
    QCOMPARE(Apara(QStringLiteral(" \t ab c\r\n")), QStringLiteral("ab c"));
    // Control characters alone trim to an empty string.
    QCOMPARE(Apara(QStringLiteral("\x01\x1f")), QString());
    QCOMPARE(Esquerda(QStringLiteral("abc"), 5), QStringLiteral("abc"));
    QCOMPARE(Direita(QStringLiteral("abcdef"), 2), QStringLiteral("ef"));
    QCOMPARE(Replica(QStringLiteral("ab"), 3), QStringLiteral("ababab"));
    // A negative count gives an empty string.
    QCOMPARE(Replica(QStringLiteral("ab"), -1), QString());
    QCOMPARE(Iif(true, 1, 2).toInt(), 1);
    // An int 0 counts as false.
    QCOMPARE(Iif(0, 1, 2).toInt(), 2);
}

void TestUFuncoes::extraiToken_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("rest");
    QTest::newRow("first field") << "00;123456;X"
                                 << "00"
                                 << "123456;X";
    QTest::newRow("no separator") << "00"
                                  << "00"
                                  << "";
    QTest::newRow("empty field") << ";abc"
                                 << ""
                                 << "abc";
    // A trailing separator leaves an empty rest.
    QTest::newRow("trailing separator") << "00;"
                                        << "00"
                                        << "";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
}

void TestUFuncoes::extraiToken()
{
    QFETCH(QString, text);
    QFETCH(QString, token);
    QFETCH(QString, rest);
    QString variable;
    // The token before the first separator is returned and stored in variable, and text keeps only
    // what follows that separator.
    QCOMPARE(ExtraiToken(text, QStringLiteral(";"), variable), token);
    QCOMPARE(variable, token);
    QCOMPARE(text, rest);
}

void TestUFuncoes::aspas_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Each single quote is doubled and the whole is wrapped in quotes, so the text stays one SQL
    // string literal.
    QTest::newRow("quote doubled") << "O'Brien"
                                   << "'O''Brien'";
    QTest::newRow("empty") << ""
                           << "''";
    QTest::newRow("injection stays a literal") << "x' or '1'='1"
                                               << "'x'' or ''1''=''1'";
    QTest::newRow("accents") << "AÇÃO"
                             << "'AÇÃO'";
}

void TestUFuncoes::aspas()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(Aspas(text), expected);
}

void TestUFuncoes::numeroComZeros_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("number");
    QTest::addColumn<QString>("expected");
    // Rounded to the given decimals, then zero-padded on the left to width, keeping the last width
    // characters when longer.
    QTest::newRow("7") << 3 << 0 << 7.0 << "007";
    QTest::newRow("1 in 8") << 8 << 0 << 1.0 << "00000001";
    QTest::newRow("rounds up") << 2 << 0 << 12.6 << "13";
    // Halves round away from zero: 2.5 becomes 3, padded to "03".
    QTest::newRow("half away from zero") << 2 << 0 << 2.5 << "03";
    QTest::newRow("leading digits lost") << 2 << 0 << 123.0 << "23";
    // Zeros go before the minus sign: "-5" in width 4 gives "00-5".
    QTest::newRow("negative") << 4 << 0 << -5.0 << "00-5";
    QTest::newRow("zero in 10") << 10 << 0 << 0.0 << "0000000000";
    // 3.14159 to 2 decimals is "3.14", four characters, padded to six.
    QTest::newRow("decimals") << 6 << 2 << 3.14159 << "003.14";
}

void TestUFuncoes::numeroComZeros()
{
    QFETCH(int, width);
    QFETCH(int, decimals);
    QFETCH(double, number);
    QFETCH(QString, expected);
    QCOMPARE(NumeroComZeros(width, decimals, number), expected);
}

void TestUFuncoes::dataSQL()
{
    // Month, day, year, with month and day in two digits.
    QCOMPARE(DataSQL(QDate(2024, 3, 5)), QStringLiteral("03/05/2024"));
    QCOMPARE(DataSQL(QDate(2026, 12, 31)), QStringLiteral("12/31/2026"));
}

void TestUFuncoes::formataFone_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // The first two characters go in parentheses; 11 characters then split as 1.4.4.
    QTest::newRow("11 characters") << "abcdefghijk"
                                   << "(ab)c.defg.hijk";
    // Other lengths use the 10-character layout, 4.4 after the parentheses; slices past the end
    // are empty, so "abc" gives "(ab)c." and "" gives "().".
    QTest::newRow("10 characters") << "abcdefghij"
                                   << "(ab)cdef.ghij";
    QTest::newRow("short") << "abc"
                           << "(ab)c.";
    QTest::newRow("empty") << ""
                           << "().";
    QTest::newRow("mobile") << "11987654321"
                            << "(11)9.8765.4321";
}

void TestUFuncoes::formataFone()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(FormataFone(text), expected);
}

void TestUFuncoes::filtros_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Without the flag only digits remain; with it the minus sign stays too.
    QTest::newRow("SoNumeros without minus") << "so"
                                             << "R$ 1.234-5"
                                             << "12345";
    QTest::newRow("SoNumeros with minus") << "so-"
                                          << "R$ 1.234-5"
                                          << "1234-5";
    QTest::newRow("ApenasDigitos") << "digitos"
                                   << "(11) 9.8765-4321"
                                   << "11987654321";
    // Only the ASCII digits count; the superscript two is dropped.
    QTest::newRow("ApenasDigitos superscript is no digit") << "digitos"
                                                           << "1²3"
                                                           << "13";
    // Only some accented letters are mapped, here ç, ã, Ú and º; the next row shows grave accents
    // and umlauts left as they are.
    QTest::newRow("RemoveAcentos") << "acentos"
                                   << "Ação ÚNICA nº 5"
                                   << "Acao UNICA no 5";
    QTest::newRow("RemoveAcentos leaves others") << "acentos"
                                                 << "èìòùäöÈ"
                                                 << "èìòùäöÈ";
    // Only a-z are upper-cased; ç and ã are left.
    QTest::newRow("Maiusculas ASCII only") << "maiusculas"
                                           << "abc ção z"
                                           << "ABC çãO Z";
}

void TestUFuncoes::filtros()
{
    QFETCH(QString, function);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QString r;
    // Any function name not listed falls through to MaiusculasAscii.
    if (function == QStringLiteral("so"))
        r = SoNumeros(text, false);
    else if (function == QStringLiteral("so-"))
        r = SoNumeros(text, true);
    else if (function == QStringLiteral("digitos"))
        r = ApenasDigitos(text);
    else if (function == QStringLiteral("acentos"))
        r = RemoveAcentos(text);
    else
        r = MaiusculasAscii(text);
    QCOMPARE(r, expected);
}

void TestUFuncoes::inteiroDecimal_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");
    QTest::newRow("plain") << "7" << true << 7;
    QTest::newRow("blanks around") << "  42 " << true << 42;
    QTest::newRow("leading zeros") << "007" << true << 7;
    // The largest qint32 is accepted; the next row shows one more rejected, not wrapped.
    QTest::newRow("max") << "2147483647" << true << 2147483647;
    QTest::newRow("overflow") << "2147483648" << false << 0;
    QTest::newRow("huge") << "99999999999999999999999" << false << 0;
    // Signs are rejected, so a negative value cannot be read.
    QTest::newRow("minus") << "-1" << false << 0;
    QTest::newRow("plus") << "+1" << false << 0;
    QTest::newRow("sql") << "1 or 1=1" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    // A digit from another script is rejected.
    QTest::newRow("arabic-indic digit") << "\u0661" << false << 0;
}

void TestUFuncoes::inteiroDecimal()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, value);
    // Checked only when the read is valid, so what a failed read leaves here is not tested.
    qint32 readValue = -99;
    QCOMPARE(InteiroDecimal(text, readValue), valid);
    if (valid)
        QCOMPARE(readValue, value);
}

void TestUFuncoes::codificaSenha_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("addends");
    QTest::addColumn<QString>("expected");
    // Reversed text, then the addend of each position of the reversed text.
    QTest::newRow("ones") << "ABCDEF"
                          << "1,1,1,1,1,1"
                          << "GFEDCB";
    QTest::newRow("per position") << "AAAAAA"
                                  << "1,2,3,4,5,6"
                                  << "BCDEFG";
    // "ABC   " reversed is "   CBA": the blanks plus 1, 2 and 3 give !"# and C+4, B+5, A+6 each
    // give G.
    QTest::newRow("reversal") << "ABC   "
                              << "1,2,3,4,5,6"
                              << "!\"#GGG";
    // The empty column leaves the list empty, the case this row's name calls the default addends.
    QTest::newRow("default addends") << "123456"
                                     << ""
                                     << "=8?8?3";
    // A two-item list repeats over the six positions: 1,2,1,2,1,2.
    QTest::newRow("list cycles") << "AAAAAA"
                                 << "1,2"
                                 << "BCBCBC";
}

void TestUFuncoes::codificaSenha()
{
    QFETCH(QString, password);
    QFETCH(QString, addends);
    QFETCH(QString, expected);
    QList<int> list;
    if (!addends.isEmpty())
        QVERIFY(PasswordAddends::parse(addends, list));
    PasswordAddends::set(list);
    QCOMPARE(CodificaSenha(password, 6), expected);
    QCOMPARE(CodificaSenha(password, 6).size(), 6);
    // Set back to empty so other tests meet the same addends as the default row.
    PasswordAddends::set({});
}

void TestUFuncoes::temAcesso_data()
{
    QTest::addColumn<QString>("rights");
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("expected");
    // Position n looks at the nth character of the access string, counted from 1; only an
    // upper-case X grants.
    QTest::newRow("1 set") << "X X" << 1 << true;
    QTest::newRow("2 blank") << "X X" << 2 << false;
    QTest::newRow("3 set") << "X X" << 3 << true;
    // A position past the string's end gives false.
    QTest::newRow("4 shorter") << "X X" << 4 << false;
    QTest::newRow("lower case x") << "x" << 1 << false;
    // Position 0 gives false even when every flag is set.
    QTest::newRow("position 0") << "XXX" << 0 << false;
    QTest::newRow("position 99") << QString(99, QLatin1Char('X')) << 99 << true;
    QTest::newRow("empty flags") << "" << 1 << false;
}

void TestUFuncoes::temAcesso()
{
    QFETCH(QString, rights);
    QFETCH(int, position);
    QFETCH(bool, expected);
    // TemAcesso reads the rights from the shared login state, so they are set here and cleared
    // right after.
    loginState().AcessosUsuario = rights;
    QCOMPARE(TemAcesso(position), expected);
    clearLoginState();
}

QTEST_GUILESS_MAIN(TestUFuncoes)
#include "tst_ufuncoes.moc"
