#include "client/app/DataSet.h"
#include "client/shell/EAltSenha.h"
#include "common/uFuncoes.h"
#include "tests/support/ClientEnvironment.h"
#include "tests/support/Controls.h"

#include <QLineEdit>
#include <QToolButton>

class TestAltSenha : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void refusals_data();
    void refusals();
    void defaultAnswerSendsNothing();
    void change_data();
    void change();
    void commandText_data();
    void commandText();
    void successRule_data();
    void successRule();

private:
    ClientEnvironment m_env;
};

namespace {
struct Passwords
{
    QString password;
    QString previous;
    // USENHA's null flag is kept apart from its text, since a null reads as an empty string.
    bool previousNull = true;
};

Passwords storedPasswords(int code)
{
    // Reads the row straight from the server, so the cases see what was stored rather than what
    // the window holds.
    DataSet t;
    ExecutaConsulta(
        QStringLiteral("select SENHA, USENHA from USUARIOS where CODIGO = ") + QString::number(code), t);
    return {t.asString(QStringLiteral("SENHA")), t.asString(QStringLiteral("USENHA")),
            t.isNull(QStringLiteral("USENHA"))};
}

void fill(TFAlteraSenha &w, const QString &current, const QString &newPassword, const QString &repeated)
{
    // Sets all three fields at once; the window only reads them when bOK is clicked.
    control<QLineEdit>(&w, "EsenhaA")->setText(current);
    control<QLineEdit>(&w, "ESenha1")->setText(newPassword);
    control<QLineEdit>(&w, "ESenha2")->setText(repeated);
}

void logIn(int code, const QString &name)
{
    // The window takes the operator from the login state, so no login through TFAcesso is needed.
    loginState().CodUsuario = code;
    loginState().NomeUsuario = name;
}
} // namespace

void TestAltSenha::initTestCase()
{
    QVERIFY(m_env.start());
}

void TestAltSenha::init()
{
    m_env.reset();
}

void TestAltSenha::refusals_data()
{
    QTest::addColumn<int>("operatorCode");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<QString>("repeated");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("unknown operator") << 555 << "x"
                                      << "y"
                                      << "y"
                                      << "Nao encontrei o usuário: 555"
                                      << "";
    QTest::newRow("wrong current") << 7 << "errada"
                                   << "nova1"
                                   << "nova1"
                                   << "Senha atual inválida."
                                   << "EsenhaA";
    QTest::newRow("repetition differs") << 7 << "ana123"
                                        << "nova1"
                                        << "nova2"
                                        << "Senhas desiguais."
                                        << "ESenha1";
    // The repetition is compared with case, unlike the login check.
    QTest::newRow("repetition differs in case") << 7 << "ana123"
                                                << "NOVA1"
                                                << "nova1"
                                                << "Senhas desiguais."
                                                << "ESenha1";
    QTest::newRow("same as current") << 7 << "ana123"
                                     << "ana123"
                                     << "ana123"
                                     << "A nova senha dever ser diferente da atual."
                                     << "ESenha1";
    // Operator 8's previous password is "velha"; the current one is accepted in capitals.
    QTest::newRow("same as previous") << 8 << "BRUNO"
                                      << "velha"
                                      << "velha"
                                      << "A nova senhas dever ser diferente da ultima senha alterada."
                                      << "ESenha1";
    // "velha xyz" matches the previous password on its first six characters, "velha ", and is
    // refused.
    QTest::newRow("previous on its first six")
        << 8 << "bruno"
        << "velha xyz"
        << "velha xyz"
        << "A nova senhas dever ser diferente da ultima senha alterada."
        << "ESenha1";
}

void TestAltSenha::refusals()
{
    QFETCH(int, operatorCode);
    QFETCH(QString, current);
    QFETCH(QString, newPassword);
    QFETCH(QString, repeated);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    logIn(operatorCode, QStringLiteral("TESTE"));
    const Passwords before = storedPasswords(operatorCode);
    ModalWatcher messages;
    TFAlteraSenha w;
    QVERIFY(showActive(&w));
    fill(w, current, newPassword, repeated);
    QTest::mouseClick(control<QToolButton>(&w, "bOK"), Qt::LeftButton);
    // A refusal shows one message, keeps the window open and focuses the field to correct.
    QCOMPARE(messages.texts, QStringList{message});
    QVERIFY(w.isVisible());
    if (!focus.isEmpty())
        QCOMPARE(w.focusWidget()->objectName(), focus);
    QCOMPARE(storedPasswords(operatorCode).password, before.password);
}

void TestAltSenha::defaultAnswerSendsNothing()
{
    logIn(7, QStringLiteral("ANA PAULA SOUZA"));
    const Passwords before = storedPasswords(7);
    QString question;
    ModalAnswer::onNext([&question](QWidget *window) {
        question = ModalAnswer::textOf(window);
        // Enter presses the default answer of "Confirma ?", which declines, so nothing is sent and
        // the fields keep their text.
        QTest::keyClick(window->focusWidget(), Qt::Key_Return);
    });
    TFAlteraSenha w;
    QVERIFY(showActive(&w));
    fill(w, QStringLiteral("ana123"), QStringLiteral("nova12"), QStringLiteral("nova12"));
    QTest::mouseClick(control<QToolButton>(&w, "bOK"), Qt::LeftButton);
    QCOMPARE(question, QStringLiteral("Confirma ?"));
    QVERIFY(w.isVisible());
    QCOMPARE(control<QLineEdit>(&w, "ESenha1")->text(), QStringLiteral("nova12"));
    QCOMPARE(storedPasswords(7).password, before.password);
}

void TestAltSenha::change_data()
{
    QTest::addColumn<int>("operatorCode");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("newPassword");
    QTest::newRow("operator 7") << 7 << "ANA123"
                                << "segura1";
    QTest::newRow("operator 1234 beyond three digits") << 1234 << "diana"
                                                       << "outra9";
    // The same-as-current check lets a change of case through, and the row name says the encoding
    // then stays the same.
    QTest::newRow("case-only change stores the same encoding") << 8 << "bruno"
                                                               << "BRUNO";
}

void TestAltSenha::change()
{
    QFETCH(int, operatorCode);
    QFETCH(QString, current);
    QFETCH(QString, newPassword);
    logIn(operatorCode, QStringLiteral("TESTE"));
    const Passwords before = storedPasswords(operatorCode);
    QStringList seen;
    ModalWatcher answers([&seen](QWidget *window) {
        seen << ModalAnswer::textOf(window);
        // "s" answers the question; Enter closes the result message.
        QTest::keyClick(window->focusWidget() ? window->focusWidget() : window,
                        seen.size() == 1 ? Qt::Key_S : Qt::Key_Return);
    });
    TFAlteraSenha w;
    QVERIFY(showActive(&w));
    fill(w, current, newPassword, newPassword);
    QTest::mouseClick(control<QToolButton>(&w, "bOK"), Qt::LeftButton);
    QCOMPARE(seen,
             (QStringList{QStringLiteral("Confirma ?"), QStringLiteral("Senha alterada com sucesso.")}));
    QVERIFY(!w.isVisible());
    const Passwords after = storedPasswords(operatorCode);
    // The stored value is the encoding, not the text, and the old stored value moves to USENHA.
    QCOMPARE(after.password, TFAlteraSenha::encode(newPassword));
    QCOMPARE(after.previous, before.password);
}

void TestAltSenha::commandText_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("expected");
    QTest::newRow("7 as three digits")
        << 7 << "update USUARIOS set USENHA = SENHA, SENHA = 'ab''c' where CODIGO = '007'";
    QTest::newRow("999") << 999 << "update USUARIOS set USENHA = SENHA, SENHA = 'ab''c' where CODIGO = '999'";
    QTest::newRow("1234 keeps every digit")
        << 1234 << "update USUARIOS set USENHA = SENHA, SENHA = 'ab''c' where CODIGO = '1234'";
    QTest::newRow("largest code")
        << 2147483647 << "update USUARIOS set USENHA = SENHA, SENHA = 'ab''c' where CODIGO = '2147483647'";
}

void TestAltSenha::commandText()
{
    QFETCH(int, code);
    QFETCH(QString, expected);
    QCOMPARE(TFAlteraSenha::sqlChangePassword(code, QStringLiteral("ab'c")), expected);
}

void TestAltSenha::successRule_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("succeeds");
    // The rows show a case-insensitive search for "ok" or "sucesso" anywhere in the reply, so
    // "NOK" counts as success and an empty reply does not.
    QTest::newRow("OK") << "OK" << true;
    QTest::newRow("ok lower case") << "comando executado ok" << true;
    QTest::newRow("NOK contains OK") << "NOK" << true;
    QTest::newRow("sucesso any case") << "Operação realizada com Sucesso" << true;
    QTest::newRow("failure text") << "Falhou" << false;
    QTest::newRow("empty") << "" << false;
}

void TestAltSenha::successRule()
{
    QFETCH(QString, reply);
    QFETCH(bool, succeeds);
    QCOMPARE(TFAlteraSenha::succeeded(reply), succeeds);
}

// Runs the slots in declaration order under a QApplication.
QTEST_MAIN(TestAltSenha)
#include "tst_altsenha.moc"
