/*
 * Drives the card authorization window TFAutorizacaoSP and its helpers against a local data server
 * reached through a ScriptedRelay. initTestCase starts the environment and points the client
 * module at the relay. Before each test, init restores the login state and clears the scripted
 * replies, so the real server answers unless a test sets checkReply or authorizationReply. Some
 * tests need no window and cover the edit-mask parsing and the fixed-width authorization message.
 * The window tests type a card, pick list entries and a phone, press the save button, and check
 * the alerts collected by ModalWatcher, the state of the controls, the relay's count of
 * authorization requests and the rows written to AUTORIZACOES.
 */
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

class TestAuthorization : public QObject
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
    // The relay is created once in initTestCase and reused; init clears its replies and its
    // counter.
    std::unique_ptr<ScriptedRelay> m_proxy;
};

namespace {
// The same prefix starts every built holder card and is set as the login's card prefix in init.
const QString kCardPrefix = QStringLiteral("636019");

// Computes the Luhn check digit. Walking from the rightmost digit, every other digit starting with
// that one is doubled, and 9 is subtracted when the double passes 9. For "12", the 2 doubles to 4
// and the 1 stays, so the sum is 5 and the check digit is 5.
QChar luhn(const QString &digits)
{
    int sum = 0;
    bool doubled = true;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        int d = digits.at(i).digitValue();
        if (doubled && (d *= 2) > 9)
            d -= 9;
        sum += d;
        doubled = !doubled;
    }
    // The outer % 10 turns a sum already ending in 0 into check digit 0 instead of 10.
    return QChar(u'0' + (10 - sum % 10) % 10);
}

// A holder card of the demo data: prefix, franchise, copy number (via), holder code, check digit.
QString holderCard(const QString &franchise, const QString &copy, const QString &code)
{
    // Six prefix digits, two franchise digits, one copy digit and six code digits make fifteen, so
    // with the check digit a holder card fills the sixteen positions of the holder mask.
    const QString body = kCardPrefix + franchise + copy + code;
    return body + luhn(body);
}

// w must be declared first, since the pointer members' initializers look up its children by object
// name and run in declaration order; complete reports any lookup that came back null.
struct AuthorizationWindow
{
    TFAutorizacaoSP w;
    // The window's controls, found by their names.
    QLineEdit *supplierCode = control<QLineEdit>(&w, "EcodFor");
    QLineEdit *supplierName = control<QLineEdit>(&w, "Lfornecedor");
    QLineEdit *cardEdit = control<QLineEdit>(&w, "Ecartao");
    QLineEdit *holderName = control<QLineEdit>(&w, "Lusuario");
    QComboBox *professionalList = control<QComboBox>(&w, "Emedico");
    QComboBox *procedureList = control<QComboBox>(&w, "Eprocedimento");
    QLabel *phoneLabel = control<QLabel>(&w, "RzLabel5");
    QLineEdit *holderPhone = control<QLineEdit>(&w, "ECel_Titular");
    QLineEdit *phoneEdit = control<QLineEdit>(&w, "EFone");
    QCheckBox *nextelBox = control<QCheckBox>(&w, "CB_nextel");
    QPushButton *bOK = control<QPushButton>(&w, "bOK");

    // The window is shown and made active because the key clicks below go to the focused widget;
    // failing to activate only logs a warning, and the later checks then fail.
    AuthorizationWindow()
    {
        w.show();
        QApplication::setActiveWindow(&w);
        if (!QTest::qWaitForWindowActive(&w))
            qWarning("the authorization window did not become active");
    }
    // Every control the tests use is there.
    bool complete() const
    {
        return supplierCode && supplierName && cardEdit && holderName && professionalList && procedureList &&
               phoneLabel && holderPhone && phoneEdit && nextelBox && bOK;
    }
    // Types a card number and leaves the field with Enter.
    void typeCard(const QString &number)
    {
        cardEdit->setFocus();
        QTest::keyClicks(cardEdit, number);
        QTest::keyClick(cardEdit, Qt::Key_Return);
    }
    void choose(int professional, int procedure)
    {
        // Index 0 of each list is the "Selecione..." entry, so choosing 0 leaves the list without
        // a choice.
        professionalList->setCurrentIndex(professional);
        procedureList->setCurrentIndex(procedure);
    }
    void typePhone(const QString &digits, bool nextel = false)
    {
        nextelBox->setChecked(nextel);
        phoneEdit->setFocus();
        // The cursor goes to position 0 so the digits fill the phone mask from its first position,
        // wherever focus left it.
        phoneEdit->setCursorPosition(0);
        QTest::keyClicks(phoneEdit, digits);
    }
};

// The authorization number the window shows at this moment (empty when hidden).
QString numberOnWindow()
{
    // Scans the top-level widgets for the authorization window and reads its number field only
    // while that field is visible. The tests call it from ModalWatcher callbacks, while the
    // message box is still open.
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *t : windows) {
        if (!qobject_cast<TFAutorizacaoSP *>(t))
            continue;
        if (auto *number = control<QLineEdit>(t, "Eautorizacao"); number && number->isVisible())
            return number->text();
    }
    return {};
}

int authorizationsOnServer()
{
    DataSet t;
    // Counts the authorization rows through the client's own query call, so a test can see whether
    // a save wrote one.
    ExecutaConsulta(QStringLiteral("select count(*) as N from AUTORIZACOES"), t);
    return t.asInteger(QStringLiteral("N"));
}
} // namespace

void TestAuthorization::initTestCase()
{
    QVERIFY(m_env.start());
    // The relay forwards to the server's port, and the module is pointed at the relay on the
    // loopback address, so every client request passes through the relay's script.
    m_proxy = std::make_unique<ScriptedRelay>(m_env.server.port());
    m_env.module->setServer(QStringLiteral("127.0.0.1"), m_proxy->port());
}

void TestAuthorization::init()
{
    // Each test starts from a reset environment with the same logged-in user and supplier 12; null
    // scripted replies let the real server answer, and the request count starts at 0.
    m_env.reset();
    loginState().CodUsuario = 7;
    loginState().NomeUsuario = QStringLiteral("ANA PAULA SOUZA");
    loginState().CodEmpresa = QStringLiteral("12");
    loginState().PrefixoCartao = kCardPrefix;
    m_proxy->checkReply = QString();
    m_proxy->authorizationReply = QString();
    m_proxy->authorizationsAsked = 0;
}

void TestAuthorization::cleanup()
{
    // Clearing the login state keeps a test that changed CodEmpresa from carrying it into the next
    // one.
    clearLoginState();
}

void TestAuthorization::masks_data()
{
    QTest::addColumn<QString>("notation");
    QTest::addColumn<QString>("qtMask");
    // Each row maps the window's mask notation to the Qt input mask it must produce; the last row
    // shows required digit and letter positions becoming Qt's "9" and "A", with "*" as the blank.
    QTest::newRow("holder") << TFAutorizacaoSP::kHolderMask << "0000\\-0000\\-0000\\-0000;_";
    QTest::newRow("dependent") << TFAutorizacaoSP::kDependentMask << "00\\/000000\\-000000;_";
    QTest::newRow("phone, default blank") << TFAutorizacaoSP::kPhoneMask << "\\(00\\)0\\.0000\\.0000;_";
    QTest::newRow("required digits and letters") << "00L;1;*"
                                                 << "99A;*";
}

void TestAuthorization::masks()
{
    QFETCH(QString, notation);
    QFETCH(QString, qtMask);
    QCOMPARE(EditMask::parse(notation).inputMask(), qtMask);
}

void TestAuthorization::valueWithoutLiterals_data()
{
    QTest::addColumn<QString>("notation");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("value");
    const QString t = TFAutorizacaoSP::kHolderMask;
    const QString d = TFAutorizacaoSP::kDependentMask;
    // The value keeps only the typed positions: mask literals drop out, empty positions at the end
    // are cut, and an empty position before a typed one becomes a blank, so "6360-1_9_-____-____"
    // gives "63601 9". The last row's notation keeps literals, so "12-3_" gives "12-3".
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

void TestAuthorization::valueWithoutLiterals()
{
    QFETCH(QString, notation);
    QFETCH(QString, shown);
    QFETCH(QString, value);
    QCOMPARE(EditMask::parse(notation).value(shown), value);
}

void TestAuthorization::message_data()
{
    QTest::addColumn<QString>("procedure");
    QTest::addColumn<QString>("professional");
    QTest::addColumn<QString>("dependent");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("expected");
    // The message is 15 blanks, then four '|'-separated fields: procedure, professional and
    // dependent, each cut to its last 8 characters or zero-padded on the left to 8, and the phone
    // as up to 11 digits padded with blanks. That gives 15 + 4 + 24 + 11 = 54 characters. For
    // example, "1234567890" keeps "34567890", and "(41) 9.9876-54321" loses its non-digits and is
    // cut to "41998765432".
    const QString blanks(15, QLatin1Char(' '));
    QTest::newRow("holder") << "10101012"
                            << "00000001"
                            << ""
                            << "41998765432" << blanks + "|10101012|00000001|00000000|41998765432";
    QTest::newRow("dependent sends blanks as phone")
        << "1"
        << "2"
        << "000001"
        << "" << blanks + "|00000001|00000002|00000001|           ";
    QTest::newRow("long codes keep their last 8")
        << "1234567890"
        << "ABCDEFGHIJ"
        << "000001"
        << "1" << blanks + "|34567890|CDEFGHIJ|00000001|1          ";
    QTest::newRow("phone cut to 11, digits only")
        << "1"
        << "00000000"
        << ""
        << "(41) 9.9876-54321" << blanks + "|00000001|00000000|00000000|41998765432";
    QTest::newRow("no professionals") << "40301630"
                                      << "00000000"
                                      << ""
                                      << "4133334444" << blanks + "|40301630|00000000|00000000|4133334444 ";
}

void TestAuthorization::message()
{
    QFETCH(QString, procedure);
    QFETCH(QString, professional);
    QFETCH(QString, dependent);
    QFETCH(QString, phone);
    QFETCH(QString, expected);
    const QString m = TFAutorizacaoSP::authorizationMessage(procedure, professional, dependent, phone);
    QCOMPARE(m.size(), 54);
    QCOMPARE(m, expected);
}

void TestAuthorization::maskFollowsTheFirstDigit_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("value");
    // The first typed digit picks the mask: 6 gives the holder mask, 9 the dependent mask, and any
    // other digit none. cardValue returns the typed digits without the mask's literals.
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

void TestAuthorization::maskFollowsTheFirstDigit()
{
    QFETCH(QString, typed);
    QFETCH(QString, mask);
    QFETCH(QString, value);
    // ModalWatcher collects the text of each message box the window shows, and the tests compare
    // those texts with the expected alerts.
    ModalWatcher messages;
    AuthorizationWindow j;
    QVERIFY(j.complete());
    j.cardEdit->setFocus();
    QTest::keyClicks(j.cardEdit, typed);
    QCOMPARE(j.cardEdit->inputMask(), mask);
    QCOMPARE(j.w.cardValue(), value);
}

void TestAuthorization::cards_data()
{
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("alert");
    QTest::addColumn<QString>("userName");
    QTest::addColumn<bool>("saves");
    QTest::addColumn<bool>("phone");
    const QString maria = holderCard(QStringLiteral("91"), QStringLiteral("1"), QStringLiteral("000123"));
    QString wrongDigit = maria;
    // Only index 15, the check digit, changes, by one modulo 10, so this card differs from a valid
    // one in its check digit alone.
    wrongDigit[15] = QChar(u'0' + (wrongDigit.at(15).digitValue() + 1) % 10);
    // Columns: the expected alert (empty for none), the holder name, whether save ends up enabled,
    // and whether the phone controls show; in these rows the phone controls show for the
    // sixteen-digit holder cards and stay hidden for dependent and unmasked entries.
    QTest::newRow("holder") << maria << ""
                            << "MARIA DA SILVA" << true << true;
    QTest::newRow("dependent") << "91000123000001"
                               << ""
                               << "JOAO DA SILVA" << true << false;
    QTest::newRow("unknown holder") << holderCard("91", "1", "999999") << "Cartão Quelmora Inválido"
                                    << "" << false << true;
    QTest::newRow("wrong check digit") << wrongDigit << "Cartão Quelmora Inválido"
                                       << "" << false << true;
    QTest::newRow("blocked holder") << holderCard("91", "1", "000456") << "CARTAO BLOQUEADO"
                                    << "JOSE PEREIRA" << false << true;
    QTest::newRow("dependent of a blocked holder") << "91000456000001"
                                                   << "CARTAO BLOQUEADO"
                                                   << "PEDRO PEREIRA" << false << false;
    QTest::newRow("unknown dependent") << "91000123000009"
                                       << "Cartão Inválido"
                                       << "" << false << false;
    // Ten digits leave the dependent mask unfilled, so the card is refused without a lookup.
    QTest::newRow("short dependent runs no lookup") << "9100012300"
                                                    << "Cartão Inválido"
                                                    << "" << false << false;
    QTest::newRow("typed without a mask") << "12345"
                                          << "Cartão Inválido"
                                          << "" << false << false;
}

void TestAuthorization::cards()
{
    QFETCH(QString, card);
    QFETCH(QString, alert);
    QFETCH(QString, userName);
    QFETCH(bool, saves);
    QFETCH(bool, phone);
    ModalWatcher messages;
    AuthorizationWindow j;
    QVERIFY(j.complete());
    // Login CodEmpresa 12 is resolved to the supplier's name when the window opens, and the code
    // field stays read-only.
    QCOMPARE(j.supplierName->text(), QStringLiteral("CLINICA SAO LUCAS"));
    QVERIFY(j.supplierCode->isReadOnly());
    j.typeCard(card);
    // Each card step is expected to raise at most one alert, and the list is compared in full.
    QCOMPARE(messages.texts, alert.isEmpty() ? QStringList{} : QStringList{alert});
    QCOMPARE(j.holderName->text(), userName);
    QCOMPARE(j.bOK->isEnabled(), saves);
    QCOMPARE(j.phoneLabel->isVisible(), phone);
    QCOMPARE(j.phoneEdit->isVisible(), phone);
    QCOMPARE(j.nextelBox->isVisible(), phone);
    // A card that passes moves focus to the professional list, while one refused with a "Cartão"
    // alert sends focus back to the card field; a holder's phone comes back shaped by the phone
    // mask.
    if (saves)
        QCOMPARE(j.w.focusWidget(), j.professionalList);
    if (userName == QStringLiteral("MARIA DA SILVA"))
        QCOMPARE(j.holderPhone->text(), QStringLiteral("(41)9.9876.5432"));
    if (alert.startsWith(QStringLiteral("Cartão")))
        QCOMPARE(j.w.focusWidget(), j.cardEdit);
}

void TestAuthorization::emptyCardDoesNothing()
{
    ModalWatcher messages;
    AuthorizationWindow j;
    QVERIFY(j.complete());
    j.typeCard(holderCard("91", "1", "000123"));
    QVERIFY(j.bOK->isEnabled());
    // The mask is removed first because a masked field still holds its literals after clear; with
    // the text truly empty, Enter raises no alert and save stays enabled from the previous card.
    j.cardEdit->setInputMask(QString());
    j.cardEdit->clear();
    j.cardEdit->setFocus();
    QTest::keyClick(j.cardEdit, Qt::Key_Return);
    QVERIFY(messages.texts.isEmpty());
    QVERIFY(j.bOK->isEnabled());
}

void TestAuthorization::supplierWithoutProfessionals()
{
    // With supplier 15 the professional list holds only its placeholder and is disabled, so focus
    // skips from the card to the procedure list and the save stores professional 0.
    loginState().CodEmpresa = QStringLiteral("15");
    ModalWatcher messages;
    AuthorizationWindow j;
    QVERIFY(j.complete());
    QVERIFY(!j.professionalList->isEnabled());
    QCOMPARE(j.professionalList->count(), 1);
    QCOMPARE(j.professionalList->itemText(0), QStringLiteral("Selecione..."));
    QVERIFY(j.procedureList->isEnabled());
    j.typeCard(QStringLiteral("91000123000001"));
    QCOMPARE(j.w.focusWidget(), j.procedureList);
    j.choose(0, 1);
    QTest::mouseClick(j.bOK, Qt::LeftButton);
    QCOMPARE(messages.texts.value(0), QStringLiteral("Autorizado"));
    DataSet t;
    // The newest authorization of supplier 15 is the one just saved, found by ordering on
    // AUTORIZACAO descending.
    ExecutaConsulta(
        QStringLiteral("select CD_MEDICO, CD_DEPENDENTE from AUTORIZACOES where LOJA = '15' order by "
                       "AUTORIZACAO desc"),
        t);
    QCOMPARE(t.asInteger(QStringLiteral("CD_MEDICO")), 0);
    // The dependent card ending in 000001 is stored with CD_DEPENDENTE 1.
    QCOMPARE(t.asInteger(QStringLiteral("CD_DEPENDENTE")), 1);
}

void TestAuthorization::saveChecks_data()
{
    QTest::addColumn<int>("professional");
    QTest::addColumn<int>("procedure");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<bool>("nextel");
    QTest::addColumn<QString>("alert");
    QTest::addColumn<QString>("focus");
    // Each row satisfies the checks that come before the one it names, so the expected alert is
    // the first check to fail; rows with a phone alert also expect focus on EFone.
    QTest::newRow("1 professional first") << 0 << 0 << "" << false << "selecione o Medico"
                                          << "";
    QTest::newRow("2 procedure") << 1 << 0 << "" << false << "selecione o Procedimento"
                                 << "";
    QTest::newRow("3 no phone") << 1 << 1 << "" << false << "Favor Confirmar o CELULAR"
                                << "EFone";
    // With nextelBox checked the phone must have 10 digits, so 11 is refused; unchecked, it must
    // have 11, so 10 is refused.
    QTest::newRow("4 Nextel with 11")
        << 1 << 1 << "41998765432" << true << "informe CELULAR Nextel com os 10 dígitos"
        << "EFone";
    QTest::newRow("5 mobile with 10")
        << 1 << 1 << "4199876543" << false << "Informe o CELULAR com os 11 dígitos"
        << "EFone";
}

void TestAuthorization::saveChecks()
{
    QFETCH(int, professional);
    QFETCH(int, procedure);
    QFETCH(QString, phone);
    QFETCH(bool, nextel);
    QFETCH(QString, alert);
    QFETCH(QString, focus);
    ModalWatcher messages;
    AuthorizationWindow j;
    QVERIFY(j.complete());
    j.typeCard(holderCard("91", "1", "000123"));
    j.choose(professional, procedure);
    j.typePhone(phone, nextel);
    QTest::mouseClick(j.bOK, Qt::LeftButton);
    QCOMPARE(messages.texts, QStringList{alert});
    QVERIFY(j.bOK->isEnabled());
    // A refused save sends no authorization request and leaves the save button enabled.
    QCOMPARE(m_proxy->authorizationsAsked, 0);
    if (!focus.isEmpty())
        QCOMPARE(j.w.focusWidget()->objectName(), focus);
}

void TestAuthorization::replies_data()
{
    // isCheck is the scripted card-check reply: only an exact "00" lets the card through, and any
    // other text, even "00 " with a trailing blank, is shown as the alert. The authorization reply
    // is split on ';'. A first field of "00" shows "Autorizado", with the second field, when
    // present, as the number shown; any other first field is shown as written.
    QTest::addColumn<QString>("isCheck");
    QTest::addColumn<QString>("authorization");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("number");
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

void TestAuthorization::replies()
{
    QFETCH(QString, isCheck);
    QFETCH(QString, authorization);
    QFETCH(QStringList, messages);
    QFETCH(QString, number);
    m_proxy->checkReply = isCheck;
    m_proxy->authorizationReply = authorization;
    QString numberVisible;
    // The callback runs while each message box is open, so the number is read before Escape closes
    // the box.
    ModalWatcher watcher([&numberVisible](QWidget *window) {
        numberVisible = numberOnWindow();
        QTest::keyClick(window, Qt::Key_Escape);
    });
    AuthorizationWindow j;
    QVERIFY(j.complete());
    j.typeCard(QStringLiteral("91000123000001"));
    // A refused check leaves save disabled, and the test ends there.
    if (isCheck != QStringLiteral("00")) {
        QCOMPARE(watcher.texts, messages);
        QVERIFY(!j.bOK->isEnabled());
        return;
    }
    j.choose(1, 1);
    QTest::mouseClick(j.bOK, Qt::LeftButton);
    QCOMPARE(watcher.texts, messages);
    QCOMPARE(m_proxy->authorizationsAsked, 1);
    if (messages.first() == QStringLiteral("Autorizado")) {
        QCOMPARE(numberVisible, number);
        // After an authorization the card is cleared; a masked field may still hold literals, so
        // either the text or the unmasked value being empty passes.
        QCOMPARE(j.cardEdit->text().isEmpty() || j.w.cardValue().isEmpty(), true);
    } else {
        // The window keeps its contents; "&Salvar" waits for the next card step.
        QCOMPARE(j.holderName->text(), QStringLiteral("JOAO DA SILVA"));
        QVERIFY(!j.bOK->isEnabled());
    }
}

void TestAuthorization::wholeRoad_data()
{
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<int>("dependent");
    // No replies are scripted here, so both the check and the authorization reach the real server,
    // which must write exactly one new row with the window's choices.
    QTest::newRow("holder") << holderCard("91", "1", "000123") << "41998765432" << 0;
    QTest::newRow("dependent") << "91000123000002"
                               << "" << 2;
}

void TestAuthorization::wholeRoad()
{
    QFETCH(QString, card);
    QFETCH(QString, phone);
    QFETCH(int, dependent);
    // The count is taken before the window opens, so the difference counts only this save.
    const int before = authorizationsOnServer();
    QString numberVisible;
    ModalWatcher watcher([&numberVisible](QWidget *window) {
        numberVisible = numberOnWindow();
        QTest::keyClick(window, Qt::Key_Return);
    });
    AuthorizationWindow j;
    QVERIFY(j.complete());
    j.typeCard(card);
    // The stored row shows index 2 saved as professional 2 and index 3 as procedure 10101012.
    j.choose(2, 3);
    if (!phone.isEmpty())
        j.typePhone(phone);
    QTest::mouseClick(j.bOK, Qt::LeftButton);

    QCOMPARE(watcher.texts, QStringList{QStringLiteral("Autorizado")});
    QVERIFY(!numberVisible.isEmpty());
    QCOMPARE(authorizationsOnServer(), before + 1);
    DataSet t;
    ExecutaConsulta(QStringLiteral("select LOJA, CD_MEDICO, CD_PROCEDIMENTO, CD_DEPENDENTE, C_CODIGO from "
                                   "AUTORIZACOES where AUTORIZACAO = ") +
                        QString::number(numberVisible.toLongLong()),
                    t);
    QVERIFY(!t.eof());
    QCOMPARE(t.asString(QStringLiteral("LOJA")), QStringLiteral("12"));
    QCOMPARE(t.asInteger(QStringLiteral("CD_MEDICO")), 2);
    QCOMPARE(t.asString(QStringLiteral("CD_PROCEDIMENTO")), QStringLiteral("10101012"));
    // The holder card stores dependent 0, and the dependent card ending in 000002 stores 2.
    QCOMPARE(t.asInteger(QStringLiteral("CD_DEPENDENTE")), dependent);

    // Reset for the next card, the supplier in place.
    QCOMPARE(j.supplierCode->text(), QStringLiteral("12"));
    QVERIFY(j.supplierCode->isReadOnly());
    QCOMPARE(j.supplierName->text(), QStringLiteral("CLINICA SAO LUCAS"));
    QVERIFY(j.w.cardValue().isEmpty());
    QVERIFY(j.holderName->text().isEmpty());
    QVERIFY(!j.bOK->isEnabled());
    QCOMPARE(j.professionalList->currentIndex(), 0);
    // After the reset, focus is back on the card field for the next card.
    QCOMPARE(j.w.focusWidget(), j.cardEdit);
}

void TestAuthorization::oneClickOneRequest()
{
    // The watcher accepts each box with Return so the first save can finish.
    ModalWatcher watcher([](QWidget *window) { QTest::keyClick(window, Qt::Key_Return); });
    AuthorizationWindow j;
    QVERIFY(j.complete());
    j.typeCard(QStringLiteral("91000123000001"));
    j.choose(1, 1);
    QTest::mouseClick(j.bOK, Qt::LeftButton);
    QTest::mouseClick(j.bOK, Qt::LeftButton);
    QTest::keyClick(j.bOK, Qt::Key_Return);
    // A second click and a Return on the button follow the first click, yet the relay must count
    // one authorization request and the watcher one message.
    QCOMPARE(m_proxy->authorizationsAsked, 1);
    QCOMPARE(watcher.texts, QStringList{QStringLiteral("Autorizado")});
}

QTEST_MAIN(TestAuthorization)
#include "tst_autorizacao.moc"
