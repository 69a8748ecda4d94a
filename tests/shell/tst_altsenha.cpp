#include "client/app/DataSet.h"
#include "client/shell/EAltSenha.h"
#include "common/uFuncoes.h"
#include "tests/support/ClientEnvironment.h"
#include "tests/support/Controls.h"

#include <QLineEdit>
#include <QToolButton>

class TstAltSenha : public QObject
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
struct Senhas
{
    QString senha;
    QString usenha;
    bool usenhaNula = true;
};

Senhas lidas(int codigo)
{
    DataSet t;
    ExecutaConsulta(
        QStringLiteral("select SENHA, USENHA from USUARIOS where CODIGO = ") + QString::number(codigo), t);
    return {t.asString(QStringLiteral("SENHA")), t.asString(QStringLiteral("USENHA")),
            t.isNull(QStringLiteral("USENHA"))};
}

void preenche(TFAlteraSenha &w, const QString &atual, const QString &nova, const QString &repetida)
{
    control<QLineEdit>(&w, "EsenhaA")->setText(atual);
    control<QLineEdit>(&w, "ESenha1")->setText(nova);
    control<QLineEdit>(&w, "ESenha2")->setText(repetida);
}

void entra(int codigo, const QString &nome)
{
    loginState().CodUsuario = codigo;
    loginState().NomeUsuario = nome;
}
} // namespace

void TstAltSenha::initTestCase()
{
    QVERIFY(m_env.start());
}

void TstAltSenha::init()
{
    m_env.reset();
}

void TstAltSenha::refusals_data()
{
    QTest::addColumn<int>("operador");
    QTest::addColumn<QString>("atual");
    QTest::addColumn<QString>("nova");
    QTest::addColumn<QString>("repetida");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<QString>("foco");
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
    QTest::newRow("same as previous") << 8 << "BRUNO"
                                      << "velha"
                                      << "velha"
                                      << "A nova senhas dever ser diferente da ultima senha alterada."
                                      << "ESenha1";
    QTest::newRow("previous on its first six")
        << 8 << "bruno"
        << "velha xyz"
        << "velha xyz"
        << "A nova senhas dever ser diferente da ultima senha alterada."
        << "ESenha1";
}

void TstAltSenha::refusals()
{
    QFETCH(int, operador);
    QFETCH(QString, atual);
    QFETCH(QString, nova);
    QFETCH(QString, repetida);
    QFETCH(QString, mensagem);
    QFETCH(QString, foco);
    entra(operador, QStringLiteral("TESTE"));
    const Senhas antes = lidas(operador);
    ModalWatcher mensagens;
    TFAlteraSenha w;
    QVERIFY(showActive(&w));
    preenche(w, atual, nova, repetida);
    QTest::mouseClick(control<QToolButton>(&w, "bOK"), Qt::LeftButton);
    QCOMPARE(mensagens.texts, QStringList{mensagem});
    QVERIFY(w.isVisible());
    if (!foco.isEmpty())
        QCOMPARE(w.focusWidget()->objectName(), foco);
    QCOMPARE(lidas(operador).senha, antes.senha);
}

void TstAltSenha::defaultAnswerSendsNothing()
{
    entra(7, QStringLiteral("ANA PAULA SOUZA"));
    const Senhas antes = lidas(7);
    QString pergunta;
    QString letreiro;
    ModalAnswer::onNext([&pergunta](QWidget *janela) {
        pergunta = ModalAnswer::textOf(janela);
        QTest::keyClick(janela->focusWidget(), Qt::Key_Return);
    });
    TFAlteraSenha w;
    QVERIFY(showActive(&w));
    preenche(w, QStringLiteral("ana123"), QStringLiteral("nova12"), QStringLiteral("nova12"));
    QTest::mouseClick(control<QToolButton>(&w, "bOK"), Qt::LeftButton);
    QCOMPARE(pergunta, QStringLiteral("Confirma ?"));
    QVERIFY(w.isVisible());
    QCOMPARE(control<QLineEdit>(&w, "ESenha1")->text(), QStringLiteral("nova12"));
    QCOMPARE(lidas(7).senha, antes.senha);
}

void TstAltSenha::change_data()
{
    QTest::addColumn<int>("operador");
    QTest::addColumn<QString>("atual");
    QTest::addColumn<QString>("nova");
    QTest::newRow("operator 7") << 7 << "ANA123"
                                << "segura1";
    QTest::newRow("operator 1234 beyond three digits") << 1234 << "diana"
                                                       << "outra9";
    QTest::newRow("case-only change stores the same encoding") << 8 << "bruno"
                                                               << "BRUNO";
}

void TstAltSenha::change()
{
    QFETCH(int, operador);
    QFETCH(QString, atual);
    QFETCH(QString, nova);
    entra(operador, QStringLiteral("TESTE"));
    const Senhas antes = lidas(operador);
    QStringList vistas;
    ModalWatcher respostas([&vistas](QWidget *janela) {
        vistas << ModalAnswer::textOf(janela);
        // "s" answers the question; Enter closes the result message.
        QTest::keyClick(janela->focusWidget() ? janela->focusWidget() : janela,
                        vistas.size() == 1 ? Qt::Key_S : Qt::Key_Return);
    });
    TFAlteraSenha w;
    QVERIFY(showActive(&w));
    preenche(w, atual, nova, nova);
    QTest::mouseClick(control<QToolButton>(&w, "bOK"), Qt::LeftButton);
    QCOMPARE(vistas,
             (QStringList{QStringLiteral("Confirma ?"), QStringLiteral("Senha alterada com sucesso.")}));
    QVERIFY(!w.isVisible());
    const Senhas depois = lidas(operador);
    QCOMPARE(depois.senha, TFAlteraSenha::codifica(nova));
    QCOMPARE(depois.usenha, antes.senha);
}

void TstAltSenha::commandText_data()
{
    QTest::addColumn<int>("codigo");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("7 as three digits")
        << 7 << "update USUARIOS set USENHA = SENHA, SENHA = 'ab''c' where CODIGO = '007'";
    QTest::newRow("999") << 999 << "update USUARIOS set USENHA = SENHA, SENHA = 'ab''c' where CODIGO = '999'";
    QTest::newRow("1234 keeps every digit")
        << 1234 << "update USUARIOS set USENHA = SENHA, SENHA = 'ab''c' where CODIGO = '1234'";
    QTest::newRow("largest code")
        << 2147483647 << "update USUARIOS set USENHA = SENHA, SENHA = 'ab''c' where CODIGO = '2147483647'";
}

void TstAltSenha::commandText()
{
    QFETCH(int, codigo);
    QFETCH(QString, esperado);
    QCOMPARE(TFAlteraSenha::sqlTrocaSenha(codigo, QStringLiteral("ab'c")), esperado);
}

void TstAltSenha::successRule_data()
{
    QTest::addColumn<QString>("resposta");
    QTest::addColumn<bool>("sucesso");
    QTest::newRow("OK") << "OK" << true;
    QTest::newRow("ok lower case") << "comando executado ok" << true;
    QTest::newRow("NOK contains OK") << "NOK" << true;
    QTest::newRow("sucesso any case") << "Operação realizada com Sucesso" << true;
    QTest::newRow("failure text") << "Falhou" << false;
    QTest::newRow("empty") << "" << false;
}

void TstAltSenha::successRule()
{
    QFETCH(QString, resposta);
    QFETCH(bool, sucesso);
    QCOMPARE(TFAlteraSenha::sucesso(resposta), sucesso);
}

QTEST_MAIN(TstAltSenha)
#include "tst_altsenha.moc"
