#include "client/app/DataSet.h"
#include "client/authorization/EditMask.h"
#include "client/authorization/UAutorizaoProced.h"
#include "common/uFuncoes.h"
#include "tests/authorization/ScriptedRelay.h"
#include "tests/support/ClientEnvironment.h"
#include "tests/support/Controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

class TstAutorizacao : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void masks_data();
    void masks();
    void valueWithoutLiterals_data();
    void valueWithoutLiterals();
    void message_data();
    void message();
    void maskFollowsTheFirstDigit_data();
    void maskFollowsTheFirstDigit();
    void cards_data();
    void cards();
    void emptyCardDoesNothing();
    void supplierWithoutProfessionals();
    void saveChecks_data();
    void saveChecks();
    void replies_data();
    void replies();
    void wholeRoad_data();
    void wholeRoad();
    void oneClickOneRequest();

private:
    ClientEnvironment m_env;
    std::unique_ptr<ScriptedRelay> m_proxy;
};

namespace {
const QString prefixo = QStringLiteral("636019");

QChar luhn(const QString &digitos)
{
    int soma = 0;
    bool dobra = true;
    for (qsizetype i = digitos.size() - 1; i >= 0; --i) {
        int d = digitos.at(i).digitValue();
        if (dobra && (d *= 2) > 9)
            d -= 9;
        soma += d;
        dobra = !dobra;
    }
    return QChar(u'0' + (10 - soma % 10) % 10);
}

// A holder card of the demo data: prefix, franchise, via, holder code, check digit.
QString titular(const QString &franquia, const QString &via, const QString &codigo)
{
    const QString corpo = prefixo + franquia + via + codigo;
    return corpo + luhn(corpo);
}

struct Janela
{
    TFAutorizacaoSP w;
    // The window's controls, found by their names.
    QLineEdit *EcodFor = control<QLineEdit>(&w, "EcodFor");
    QLineEdit *Lfornecedor = control<QLineEdit>(&w, "Lfornecedor");
    QLineEdit *Ecartao = control<QLineEdit>(&w, "Ecartao");
    QLineEdit *Lusuario = control<QLineEdit>(&w, "Lusuario");
    QComboBox *Emedico = control<QComboBox>(&w, "Emedico");
    QComboBox *Eprocedimento = control<QComboBox>(&w, "Eprocedimento");
    QLabel *RzLabel5 = control<QLabel>(&w, "RzLabel5");
    QLineEdit *ECel_Titular = control<QLineEdit>(&w, "ECel_Titular");
    QLineEdit *EFone = control<QLineEdit>(&w, "EFone");
    QCheckBox *CB_nextel = control<QCheckBox>(&w, "CB_nextel");
    QPushButton *bOK = control<QPushButton>(&w, "bOK");

    Janela()
    {
        w.show();
        QApplication::setActiveWindow(&w);
        if (!QTest::qWaitForWindowActive(&w))
            qWarning("the authorization window did not become active");
    }
    // Every control the tests use is there.
    bool completa() const
    {
        return EcodFor && Lfornecedor && Ecartao && Lusuario && Emedico && Eprocedimento && RzLabel5 &&
               ECel_Titular && EFone && CB_nextel && bOK;
    }
    // Types a card number and leaves the field with Enter.
    void digitaCartao(const QString &numero)
    {
        Ecartao->setFocus();
        QTest::keyClicks(Ecartao, numero);
        QTest::keyClick(Ecartao, Qt::Key_Return);
    }
    void escolhe(int medico, int procedimento)
    {
        Emedico->setCurrentIndex(medico);
        Eprocedimento->setCurrentIndex(procedimento);
    }
    void fone(const QString &digitos, bool nextel = false)
    {
        CB_nextel->setChecked(nextel);
        EFone->setFocus();
        EFone->setCursorPosition(0);
        QTest::keyClicks(EFone, digitos);
    }
};

// The authorization number the window shows at this moment (empty when hidden).
QString numeroNaJanela()
{
    const auto janelas = QApplication::topLevelWidgets();
    for (QWidget *t : janelas) {
        if (!qobject_cast<TFAutorizacaoSP *>(t))
            continue;
        if (auto *numero = control<QLineEdit>(t, "Eautorizacao"); numero && numero->isVisible())
            return numero->text();
    }
    return {};
}

int autorizacoesNoServidor()
{
    DataSet t;
    ExecutaConsulta(QStringLiteral("select count(*) as N from AUTORIZACOES"), t);
    return t.asInteger(QStringLiteral("N"));
}
} // namespace

void TstAutorizacao::initTestCase()
{
    QVERIFY(m_env.start());
    m_proxy = std::make_unique<ScriptedRelay>(m_env.server.port());
    m_env.module->setServer(QStringLiteral("127.0.0.1"), m_proxy->port());
}

void TstAutorizacao::init()
{
    m_env.reset();
    loginState().CodUsuario = 7;
    loginState().NomeUsuario = QStringLiteral("ANA PAULA SOUZA");
    loginState().CodEmpresa = QStringLiteral("12");
    loginState().PrefixoCartao = prefixo;
    m_proxy->respostaVerificacao = QString();
    m_proxy->respostaAutorizacao = QString();
    m_proxy->autorizacoesPedidas = 0;
}

void TstAutorizacao::cleanup()
{
    clearLoginState();
}

void TstAutorizacao::masks_data()
{
    QTest::addColumn<QString>("notacao");
    QTest::addColumn<QString>("qt");
    QTest::newRow("holder") << TFAutorizacaoSP::kHolderMask << "0000\\-0000\\-0000\\-0000;_";
    QTest::newRow("dependent") << TFAutorizacaoSP::kDependentMask << "00\\/000000\\-000000;_";
    QTest::newRow("phone, default blank") << TFAutorizacaoSP::kPhoneMask << "\\(00\\)0\\.0000\\.0000;_";
    QTest::newRow("required digits and letters") << "00L;1;*"
                                                 << "99A;*";
}

void TstAutorizacao::masks()
{
    QFETCH(QString, notacao);
    QFETCH(QString, qt);
    QCOMPARE(EditMask::parse(notacao).inputMask(), qt);
}

void TstAutorizacao::valueWithoutLiterals_data()
{
    QTest::addColumn<QString>("notacao");
    QTest::addColumn<QString>("mostrado");
    QTest::addColumn<QString>("valor");
    const QString t = TFAutorizacaoSP::kHolderMask;
    const QString d = TFAutorizacaoSP::kDependentMask;
    QTest::newRow("full holder") << t << "6360-1991-1000-1234"
                                 << "6360199110001234";
    QTest::newRow("empty positions at the end dropped") << t << "6360-19__-____-____"
                                                        << "636019";
    QTest::newRow("empty position inside is a blank") << t << "6360-1_9_-____-____"
                                                      << "63601 9";
    QTest::newRow("nothing typed") << t << "____-____-____-____"
                                   << "";
    QTest::newRow("full dependent") << d << "91/000123-000001"
                                    << "91000123000001";
    QTest::newRow("dependent cut short") << d << "91/000123-00____"
                                         << "9100012300";
    QTest::newRow("literals kept") << "99-99;1;_"
                                   << "12-3_"
                                   << "12-3";
}

void TstAutorizacao::valueWithoutLiterals()
{
    QFETCH(QString, notacao);
    QFETCH(QString, mostrado);
    QFETCH(QString, valor);
    QCOMPARE(EditMask::parse(notacao).value(mostrado), valor);
}

void TstAutorizacao::message_data()
{
    QTest::addColumn<QString>("procedimento");
    QTest::addColumn<QString>("medico");
    QTest::addColumn<QString>("dependente");
    QTest::addColumn<QString>("fone");
    QTest::addColumn<QString>("esperada");
    const QString brancos(15, QLatin1Char(' '));
    QTest::newRow("holder") << "10101012"
                            << "00000001"
                            << ""
                            << "41998765432" << brancos + "|10101012|00000001|00000000|41998765432";
    QTest::newRow("dependent sends blanks as phone")
        << "1"
        << "2"
        << "000001"
        << "" << brancos + "|00000001|00000002|00000001|           ";
    QTest::newRow("long codes keep their last 8")
        << "1234567890"
        << "ABCDEFGHIJ"
        << "000001"
        << "1" << brancos + "|34567890|CDEFGHIJ|00000001|1          ";
    QTest::newRow("phone cut to 11, digits only")
        << "1"
        << "00000000"
        << ""
        << "(41) 9.9876-54321" << brancos + "|00000001|00000000|00000000|41998765432";
    QTest::newRow("no professionals") << "40301630"
                                      << "00000000"
                                      << ""
                                      << "4133334444" << brancos + "|40301630|00000000|00000000|4133334444 ";
}

void TstAutorizacao::message()
{
    QFETCH(QString, procedimento);
    QFETCH(QString, medico);
    QFETCH(QString, dependente);
    QFETCH(QString, fone);
    QFETCH(QString, esperada);
    const QString m = TFAutorizacaoSP::authorizationMessage(procedimento, medico, dependente, fone);
    QCOMPARE(m.size(), 54);
    QCOMPARE(m, esperada);
}

void TstAutorizacao::maskFollowsTheFirstDigit_data()
{
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<QString>("mascara");
    QTest::addColumn<QString>("valor");
    QTest::newRow("6 gives the holder mask") << "6360191"
                                             << "0000\\-0000\\-0000\\-0000;_"
                                             << "6360191";
    QTest::newRow("9 gives the dependent mask") << "91000123"
                                                << "00\\/000000\\-000000;_"
                                                << "91000123";
    QTest::newRow("other digit keeps no mask") << "12345"
                                               << ""
                                               << "12345";
}

void TstAutorizacao::maskFollowsTheFirstDigit()
{
    QFETCH(QString, digitado);
    QFETCH(QString, mascara);
    QFETCH(QString, valor);
    ModalWatcher mensagens;
    Janela j;
    QVERIFY(j.completa());
    j.Ecartao->setFocus();
    QTest::keyClicks(j.Ecartao, digitado);
    QCOMPARE(j.Ecartao->inputMask(), mascara);
    QCOMPARE(j.w.cardValue(), valor);
}

void TstAutorizacao::cards_data()
{
    QTest::addColumn<QString>("cartao");
    QTest::addColumn<QString>("alerta");
    QTest::addColumn<QString>("usuario");
    QTest::addColumn<bool>("salvar");
    QTest::addColumn<bool>("fone");
    const QString maria = titular(QStringLiteral("91"), QStringLiteral("1"), QStringLiteral("000123"));
    QString digitoErrado = maria;
    digitoErrado[15] = QChar(u'0' + (digitoErrado.at(15).digitValue() + 1) % 10);
    QTest::newRow("holder") << maria << ""
                            << "MARIA DA SILVA" << true << true;
    QTest::newRow("dependent") << "91000123000001"
                               << ""
                               << "JOAO DA SILVA" << true << false;
    QTest::newRow("unknown holder") << titular("91", "1", "999999") << "Cartão Quelmora Inválido"
                                    << "" << false << true;
    QTest::newRow("wrong check digit") << digitoErrado << "Cartão Quelmora Inválido"
                                       << "" << false << true;
    QTest::newRow("blocked holder") << titular("91", "1", "000456") << "CARTAO BLOQUEADO"
                                    << "JOSE PEREIRA" << false << true;
    QTest::newRow("dependent of a blocked holder") << "91000456000001"
                                                   << "CARTAO BLOQUEADO"
                                                   << "PEDRO PEREIRA" << false << false;
    QTest::newRow("unknown dependent") << "91000123000009"
                                       << "Cartão Inválido"
                                       << "" << false << false;
    QTest::newRow("short dependent runs no lookup") << "9100012300"
                                                    << "Cartão Inválido"
                                                    << "" << false << false;
    QTest::newRow("typed without a mask") << "12345"
                                          << "Cartão Inválido"
                                          << "" << false << false;
}

void TstAutorizacao::cards()
{
    QFETCH(QString, cartao);
    QFETCH(QString, alerta);
    QFETCH(QString, usuario);
    QFETCH(bool, salvar);
    QFETCH(bool, fone);
    ModalWatcher mensagens;
    Janela j;
    QVERIFY(j.completa());
    QCOMPARE(j.Lfornecedor->text(), QStringLiteral("CLINICA SAO LUCAS"));
    QVERIFY(j.EcodFor->isReadOnly());
    j.digitaCartao(cartao);
    QCOMPARE(mensagens.texts, alerta.isEmpty() ? QStringList{} : QStringList{alerta});
    QCOMPARE(j.Lusuario->text(), usuario);
    QCOMPARE(j.bOK->isEnabled(), salvar);
    QCOMPARE(j.RzLabel5->isVisible(), fone);
    QCOMPARE(j.EFone->isVisible(), fone);
    QCOMPARE(j.CB_nextel->isVisible(), fone);
    if (salvar)
        QCOMPARE(j.w.focusWidget(), j.Emedico);
    if (usuario == QStringLiteral("MARIA DA SILVA"))
        QCOMPARE(j.ECel_Titular->text(), QStringLiteral("(41)9.9876.5432"));
    if (alerta.startsWith(QStringLiteral("Cartão")))
        QCOMPARE(j.w.focusWidget(), j.Ecartao);
}

void TstAutorizacao::emptyCardDoesNothing()
{
    ModalWatcher mensagens;
    Janela j;
    QVERIFY(j.completa());
    j.digitaCartao(titular("91", "1", "000123"));
    QVERIFY(j.bOK->isEnabled());
    j.Ecartao->setInputMask(QString());
    j.Ecartao->clear();
    j.Ecartao->setFocus();
    QTest::keyClick(j.Ecartao, Qt::Key_Return);
    QVERIFY(mensagens.texts.isEmpty());
    QVERIFY(j.bOK->isEnabled());
}

void TstAutorizacao::supplierWithoutProfessionals()
{
    loginState().CodEmpresa = QStringLiteral("15");
    ModalWatcher mensagens;
    Janela j;
    QVERIFY(j.completa());
    QVERIFY(!j.Emedico->isEnabled());
    QCOMPARE(j.Emedico->count(), 1);
    QCOMPARE(j.Emedico->itemText(0), QStringLiteral("Selecione..."));
    QVERIFY(j.Eprocedimento->isEnabled());
    j.digitaCartao(QStringLiteral("91000123000001"));
    QCOMPARE(j.w.focusWidget(), j.Eprocedimento);
    j.escolhe(0, 1);
    QTest::mouseClick(j.bOK, Qt::LeftButton);
    QCOMPARE(mensagens.texts.value(0), QStringLiteral("Autorizado"));
    DataSet t;
    ExecutaConsulta(
        QStringLiteral("select CD_MEDICO, CD_DEPENDENTE from AUTORIZACOES where LOJA = '15' order by "
                       "AUTORIZACAO desc"),
        t);
    QCOMPARE(t.asInteger(QStringLiteral("CD_MEDICO")), 0);
    QCOMPARE(t.asInteger(QStringLiteral("CD_DEPENDENTE")), 1);
}

void TstAutorizacao::saveChecks_data()
{
    QTest::addColumn<int>("medico");
    QTest::addColumn<int>("procedimento");
    QTest::addColumn<QString>("fone");
    QTest::addColumn<bool>("nextel");
    QTest::addColumn<QString>("alerta");
    QTest::addColumn<QString>("foco");
    QTest::newRow("1 professional first") << 0 << 0 << "" << false << "selecione o Medico"
                                          << "";
    QTest::newRow("2 procedure") << 1 << 0 << "" << false << "selecione o Procedimento"
                                 << "";
    QTest::newRow("3 no phone") << 1 << 1 << "" << false << "Favor Confirmar o CELULAR"
                                << "EFone";
    QTest::newRow("4 Nextel with 11")
        << 1 << 1 << "41998765432" << true << "informe CELULAR Nextel com os 10 dígitos"
        << "EFone";
    QTest::newRow("5 mobile with 10")
        << 1 << 1 << "4199876543" << false << "Informe o CELULAR com os 11 dígitos"
        << "EFone";
}

void TstAutorizacao::saveChecks()
{
    QFETCH(int, medico);
    QFETCH(int, procedimento);
    QFETCH(QString, fone);
    QFETCH(bool, nextel);
    QFETCH(QString, alerta);
    QFETCH(QString, foco);
    ModalWatcher mensagens;
    Janela j;
    QVERIFY(j.completa());
    j.digitaCartao(titular("91", "1", "000123"));
    j.escolhe(medico, procedimento);
    j.fone(fone, nextel);
    QTest::mouseClick(j.bOK, Qt::LeftButton);
    QCOMPARE(mensagens.texts, QStringList{alerta});
    QVERIFY(j.bOK->isEnabled());
    QCOMPARE(m_proxy->autorizacoesPedidas, 0);
    if (!foco.isEmpty())
        QCOMPARE(j.w.focusWidget()->objectName(), foco);
}

void TstAutorizacao::replies_data()
{
    QTest::addColumn<QString>("verificacao");
    QTest::addColumn<QString>("autorizacao");
    QTest::addColumn<QStringList>("mensagens");
    QTest::addColumn<QString>("numero");
    QTest::newRow("00 alone authorizes with no number") << "00"
                                                        << "00" << QStringList{"Autorizado"} << "";
    QTest::newRow("number and more fields") << "00"
                                            << "00;123;X;Y" << QStringList{"Autorizado"} << "123";
    QTest::newRow("refusal shown as written")
        << "00"
        << "PROCEDIMENTO NAO COBERTO;0" << QStringList{"PROCEDIMENTO NAO COBERTO"} << "";
    QTest::newRow("card check with a trailing blank is refused") << "00 "
                                                                 << "" << QStringList{"00 "} << "";
}

void TstAutorizacao::replies()
{
    QFETCH(QString, verificacao);
    QFETCH(QString, autorizacao);
    QFETCH(QStringList, mensagens);
    QFETCH(QString, numero);
    m_proxy->respostaVerificacao = verificacao;
    m_proxy->respostaAutorizacao = autorizacao;
    QString numeroVisivel;
    ModalWatcher vistas([&numeroVisivel](QWidget *janela) {
        numeroVisivel = numeroNaJanela();
        QTest::keyClick(janela, Qt::Key_Escape);
    });
    Janela j;
    QVERIFY(j.completa());
    j.digitaCartao(QStringLiteral("91000123000001"));
    if (verificacao != QStringLiteral("00")) {
        QCOMPARE(vistas.texts, mensagens);
        QVERIFY(!j.bOK->isEnabled());
        return;
    }
    j.escolhe(1, 1);
    QTest::mouseClick(j.bOK, Qt::LeftButton);
    QCOMPARE(vistas.texts, mensagens);
    QCOMPARE(m_proxy->autorizacoesPedidas, 1);
    if (mensagens.first() == QStringLiteral("Autorizado")) {
        QCOMPARE(numeroVisivel, numero);
        QCOMPARE(j.Ecartao->text().isEmpty() || j.w.cardValue().isEmpty(), true);
    } else {
        // The window keeps its contents; "&Salvar" waits for the next card step.
        QCOMPARE(j.Lusuario->text(), QStringLiteral("JOAO DA SILVA"));
        QVERIFY(!j.bOK->isEnabled());
    }
}

void TstAutorizacao::wholeRoad_data()
{
    QTest::addColumn<QString>("cartao");
    QTest::addColumn<QString>("fone");
    QTest::addColumn<int>("dependente");
    QTest::newRow("holder") << titular("91", "1", "000123") << "41998765432" << 0;
    QTest::newRow("dependent") << "91000123000002"
                               << "" << 2;
}

void TstAutorizacao::wholeRoad()
{
    QFETCH(QString, cartao);
    QFETCH(QString, fone);
    QFETCH(int, dependente);
    const int antes = autorizacoesNoServidor();
    QString numeroVisivel;
    ModalWatcher vistas([&numeroVisivel](QWidget *janela) {
        numeroVisivel = numeroNaJanela();
        QTest::keyClick(janela, Qt::Key_Return);
    });
    Janela j;
    QVERIFY(j.completa());
    j.digitaCartao(cartao);
    j.escolhe(2, 3);
    if (!fone.isEmpty())
        j.fone(fone);
    QTest::mouseClick(j.bOK, Qt::LeftButton);

    QCOMPARE(vistas.texts, QStringList{QStringLiteral("Autorizado")});
    QVERIFY(!numeroVisivel.isEmpty());
    QCOMPARE(autorizacoesNoServidor(), antes + 1);
    DataSet t;
    ExecutaConsulta(QStringLiteral("select LOJA, CD_MEDICO, CD_PROCEDIMENTO, CD_DEPENDENTE, C_CODIGO from "
                                   "AUTORIZACOES where AUTORIZACAO = ") +
                        QString::number(numeroVisivel.toLongLong()),
                    t);
    QVERIFY(!t.eof());
    QCOMPARE(t.asString(QStringLiteral("LOJA")), QStringLiteral("12"));
    QCOMPARE(t.asInteger(QStringLiteral("CD_MEDICO")), 2);
    QCOMPARE(t.asString(QStringLiteral("CD_PROCEDIMENTO")), QStringLiteral("10101012"));
    QCOMPARE(t.asInteger(QStringLiteral("CD_DEPENDENTE")), dependente);

    // Reset for the next card, the supplier in place.
    QCOMPARE(j.EcodFor->text(), QStringLiteral("12"));
    QVERIFY(j.EcodFor->isReadOnly());
    QCOMPARE(j.Lfornecedor->text(), QStringLiteral("CLINICA SAO LUCAS"));
    QVERIFY(j.w.cardValue().isEmpty());
    QVERIFY(j.Lusuario->text().isEmpty());
    QVERIFY(!j.bOK->isEnabled());
    QCOMPARE(j.Emedico->currentIndex(), 0);
    QCOMPARE(j.w.focusWidget(), j.Ecartao);
}

void TstAutorizacao::oneClickOneRequest()
{
    ModalWatcher vistas([](QWidget *janela) { QTest::keyClick(janela, Qt::Key_Return); });
    Janela j;
    QVERIFY(j.completa());
    j.digitaCartao(QStringLiteral("91000123000001"));
    j.escolhe(1, 1);
    QTest::mouseClick(j.bOK, Qt::LeftButton);
    QTest::mouseClick(j.bOK, Qt::LeftButton);
    QTest::keyClick(j.bOK, Qt::Key_Return);
    QCOMPARE(m_proxy->autorizacoesPedidas, 1);
    QCOMPARE(vistas.texts, QStringList{QStringLiteral("Autorizado")});
}

QTEST_MAIN(TstAutorizacao)
#include "tst_autorizacao.moc"
