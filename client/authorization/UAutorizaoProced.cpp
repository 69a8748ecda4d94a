/*
 * Runs an authorization at a supplier for a card. The supplier code, from the login or typed, is
 * looked up and fills the professional and procedure lists. The card's first digit picks its edit
 * mask, and leaving the card field looks up the holder or dependent and sends a pre-check to the
 * server. Only a pre-check answered "00" enables OK, which checks the selections and phone, sends
 * the 54-character message and shows the returned number. Every lookup uses the one table
 * newTable() replaces, and xDependente carries the dependent code from the card step to the
 * message.
 */
#include "client/authorization/UAutorizaoProced.h"

#include "client/app/DataSet.h"
#include "client/app/LoginState.h"
#include "client/app/Messages.h"
#include "client/app/Queries.h"
#include "client/dialogs/EnterNavigation.h"
#include "client/dialogs/ErrorReport.h"
#include "client/dialogs/MessageWindow.h"
#include "client/serverlink/UCM.h"
#include "common/uFuncoes.h"
#include "ui_UAutorizaoProced.h"

// EcartaoChange picks this mask when the card value starts with 6 and the dependent mask when it
// starts with 9. The ";0" part means the literals are not kept in the value.
const QString TFAutorizacaoSP::kHolderMask = QStringLiteral("9999\\-9999\\-9999\\-9999;0;_");
const QString TFAutorizacaoSP::kDependentMask = QStringLiteral("99/999999-999999;0;_");
const QString TFAutorizacaoSP::kPhoneMask = QStringLiteral("(99)9.9999.9999;0");

namespace {
const QString kSelectPrompt = QStringLiteral("Selecione...");
// The code of each list's prompt entry. It is eight characters wide, like the professional codes,
// which are padded to 8 when the list is filled.
const QString kNoCode = QStringLiteral("00000000");

// The value of the selected entry; a disabled list gives its first entry's.
QString selectedCode(const QComboBox *c)
{
    // A disabled list holds only the prompt entry here, because supplierStep disables a list
    // exactly when it adds no rows. So a disabled list always yields kNoCode.
    return (c->isEnabled() ? c->currentData() : c->itemData(0)).toString();
}
} // namespace

TFAutorizacaoSP::TFAutorizacaoSP(QWidget *parent)
    : ModalWindow(parent), m_ui(std::make_unique<Ui::TFAutorizacaoSP>())
{
    // Must run first: every later line reaches the widgets through m_ui.
    m_ui->setupUi(this);

    // The monospace hint picks a fixed-width fallback where Courier New is missing; Designer cannot say it.
    QFont fixedFont(QStringLiteral("Courier New"));
    fixedFont.setStyleHint(QFont::Monospace);
    fixedFont.setPointSize(12);
    m_ui->Ecartao->setFont(fixedFont);
    // The lists' first entry carries the empty code.
    for (QComboBox *c : {m_ui->Emedico, m_ui->Eprocedimento})
        c->addItem(kSelectPrompt, kNoCode);

    // Only the supplier and card fields have exit handlers. The other controls just get Enter
    // moving on or pressing the button.
    m_navigation = new EnterNavigation(this);
    m_navigation->onExit(m_ui->EcodFor, [this] { EcodForExit(); });
    m_navigation->onExit(m_ui->Ecartao, [this] { EcartaoExit(); });
    for (QWidget *w : std::initializer_list<QWidget *>{m_ui->Emedico, m_ui->Eprocedimento, m_ui->EFone,
                                                       m_ui->CB_nextel, m_ui->bOK, m_ui->JvXPButton14})
        m_navigation->watch(w);
    // setCardMask also changes this text through setInputMask and setText. m_changingMask keeps
    // those changes from re-entering EcartaoChange.
    connect(m_ui->Ecartao, &QLineEdit::textChanged, this, &TFAutorizacaoSP::EcartaoChange);
    connect(m_ui->bOK, &QPushButton::clicked, this, &TFAutorizacaoSP::bOKClick);
    connect(m_ui->JvXPButton14, &QPushButton::clicked, this, &TFAutorizacaoSP::JvXPButton14Click);

    // The phone row and the authorization number stay hidden until a card step or an authorization
    // shows them.
    showPhone(false);
    m_ui->LAutoriza->hide();
    m_ui->Eautorizacao->hide();
}

TFAutorizacaoSP::~TFAutorizacaoSP()
{
    // The exit handlers call into this class: none may run while the base class takes the fields down.
    delete m_navigation;
}

QString TFAutorizacaoSP::supplierSql(const QString &code)
{
    return QStringLiteral("select FANTASIA, STATUS from LOJAS where CODIGO = ") + Aspas(code);
}

QString TFAutorizacaoSP::professionalsSql(const QString &code)
{
    return QStringLiteral("select CD_MEDICO, NM_MEDICO, CRM from CS_MEDICOS where LOJA = ") + Aspas(code);
}

QString TFAutorizacaoSP::proceduresSql(const QString &code)
{
    return QStringLiteral("select CD_PROCEDIMENTO, NM_PROCEDIMENTO from CS_PROCEDIMENTOS where LOJA = ") +
           Aspas(code);
}

QString TFAutorizacaoSP::holderSql(const QString &franchise, const QString &code, const QString &copy,
                                   const QString &checkDigit)
{
    return QStringLiteral(
               "select NOME, STATUS, CPF as CIC, CEL_PESSOAL from MC_CARTOES where C_FRANQUIA = ") +
           Aspas(franchise) + QStringLiteral(" and C_CODIGO = ") + Aspas(code) +
           QStringLiteral(" and C_VIA = ") + Aspas(copy) + QStringLiteral(" and C_DV = ") + Aspas(checkDigit);
}

QString TFAutorizacaoSP::dependentSql(qint32 dependent, const QString &franchise, const QString &code)
{
    return QStringLiteral("select NOME from DEPENDENTES where CD_DEPENDENTE = ") +
           QString::number(dependent) + QStringLiteral(" and C_FRANQUIA = ") + Aspas(franchise) +
           QStringLiteral(" and C_CODIGO = ") + Aspas(code);
}

// The 54 characters are 15 spaces, three code fields of 8 padded with '0', and 11 characters of
// phone digits padded with spaces, joined by four '|'. For example, procedure "123" becomes
// "00000123".
QString TFAutorizacaoSP::authorizationMessage(const QString &procedure, const QString &professional,
                                              const QString &dependent, const QString &phone)
{
    const QChar zero = QLatin1Char('0');
    const QChar separator = QLatin1Char('|');
    return Replica(QStringLiteral(" "), 15) + separator + PreencheEsquerda(procedure, 8, zero) + separator +
           PreencheEsquerda(professional, 8, zero) + separator + PreencheEsquerda(dependent, 8, zero) +
           separator + PreencheDireita(SoNumeros(phone, false), 11, QLatin1Char(' '));
}

QString TFAutorizacaoSP::cardValue() const
{
    // Before a mask is set, the raw text is the value. Under a mask, the display text is read by
    // EditMask::value instead of QLineEdit::text(), so literals and inner blanks follow the
    // platform's rules.
    if (m_ui->Ecartao->inputMask().isEmpty())
        return m_ui->Ecartao->text();
    return m_cardMask.value(m_ui->Ecartao->displayText());
}

DataSet &TFAutorizacaoSP::newTable()
{
    // Each step starts from a fresh table. A reference from an earlier call is dead after the next
    // call.
    delete tTempA;
    tTempA = new DataSet(this);
    return *tTempA;
}

void TFAutorizacaoSP::showPhone(bool holder)
{
    // These widgets are shown only for holder cards. authorize reads RzLabel5's visibility to know
    // which kind of card passed the card step.
    for (QWidget *w : std::initializer_list<QWidget *>{m_ui->RzLabel5, m_ui->RzLabel6, m_ui->CB_nextel,
                                                       m_ui->ECel_Titular, m_ui->EFone})
        w->setVisible(holder);
}

void TFAutorizacaoSP::setCardMask(const QString &notation)
{
    const EditMask mask = EditMask::parse(notation);
    // An unchanged Qt mask returns here. Typing further digits under the same mask therefore keeps
    // the text and the cursor as they are.
    if (m_ui->Ecartao->inputMask() == mask.inputMask())
        return;
    // The digits typed so far stay, refitted to the new mask.
    const QString digits = ApenasDigitos(cardValue());
    // Setting the mask and the text can emit textChanged. The flag must stay up until the cursor
    // is placed.
    m_changingMask = true;
    m_cardMask = mask;
    m_ui->Ecartao->setInputMask(mask.inputMask());
    m_ui->Ecartao->setText(digits);
    // The cursor goes to the first blank, which is the next free position, or to the end when all
    // positions are filled. For example, "6" refitted to the holder mask leaves the cursor after
    // the 6.
    m_ui->Ecartao->setCursorPosition(int(m_ui->Ecartao->displayText().indexOf(mask.blank)) < 0
                                         ? int(m_ui->Ecartao->displayText().size())
                                         : int(m_ui->Ecartao->displayText().indexOf(mask.blank)));
    m_changingMask = false;
}

void TFAutorizacaoSP::Limpa_Tela()
{
    m_ui->LAutoriza->hide();
    m_ui->Eautorizacao->hide();
    for (QLineEdit *e : {m_ui->EcodFor, m_ui->Lfornecedor, m_ui->Ecartao, m_ui->Lusuario, m_ui->ECel_Titular,
                         m_ui->EFone, m_ui->Eautorizacao})
        e->clear();
    m_ui->bOK->setEnabled(false);
    // The lists go back to the prompt but keep the supplier's entries, so the next card can use
    // them without another supplier step.
    m_ui->Emedico->setCurrentIndex(0);
    m_ui->Eprocedimento->setCurrentIndex(0);
}

void TFAutorizacaoSP::showEvent(QShowEvent *event)
{
    ModalWindow::showEvent(event);
    // The screen is set up only on the first show, so a later show keeps what was entered.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFAutorizacaoSP::FormShow()
{
    Limpa_Tela();
    takeSupplierFromLogin();
}

// The login's company as the supplier: its step runs and the field is locked; without one the operator types
// it.
void TFAutorizacaoSP::takeSupplierFromLogin()
{
    m_ui->EcodFor->setText(loginState().CodEmpresa);
    // The supplier step is called directly, so the lists are filled before the card field gets the
    // focus. Setting read-only afterwards keeps the login's code from being changed.
    if (!m_ui->EcodFor->text().isEmpty()) {
        EcodForExit();
        m_ui->Ecartao->setFocus();
        m_ui->EcodFor->setReadOnly(true);
    } else {
        m_ui->EcodFor->setFocus();
    }
}

void TFAutorizacaoSP::EcodForExit()
{
    try {
        // A failing lookup shows the default error box and leaves the window open.
        supplierStep();
    } catch (const std::exception &error) {
        showDefaultError(error);
    }
}

void TFAutorizacaoSP::supplierStep()
{
    // The table is replaced before the empty-code check, so even an empty code drops the previous
    // table.
    DataSet &t = newTable();
    const QString code = m_ui->EcodFor->text();
    if (code.isEmpty())
        return;
    // Cleared before the query, so a failed lookup shows no name from an earlier supplier.
    m_ui->Lfornecedor->clear();
    ExecutaConsulta(supplierSql(code), t);
    // An inactive table and an empty result both count as an unknown supplier. In that case the
    // lists keep their earlier contents.
    if (!t.isActive() || t.eof()) {
        MostraMensagem(QStringLiteral("Codigo de Fornecedor não Cadastrado"), MsgAlerta);
        m_ui->EcodFor->setFocus();
        return;
    }
    m_ui->Lfornecedor->setText(t.asString(QStringLiteral("FANTASIA")).toUpper());
    // The name is shown even for an inactive supplier. Only STATUS "1" goes on to fill the lists.
    if (t.asString(QStringLiteral("STATUS")) != QStringLiteral("1")) {
        MostraMensagem(QStringLiteral("Fornecedor está Inativo"), MsgAlerta);
        m_ui->EcodFor->setFocus();
        return;
    }

    ExecutaConsulta(professionalsSql(code), t);
    // A supplier without professionals gets a disabled list. authorize then skips the selection
    // check, and the message carries kNoCode.
    const bool hasProfessionals = t.isActive() && !t.eof();
    m_ui->Emedico->setEnabled(hasProfessionals);
    m_ui->Emedico->clear();
    m_ui->Emedico->addItem(kSelectPrompt, kNoCode);
    for (; hasProfessionals && !t.eof(); t.next())
        m_ui->Emedico->addItem(
            t.asString(QStringLiteral("NM_MEDICO")) + QStringLiteral(" - CRM: ") +
                t.asString(QStringLiteral("CRM")),
            PreencheEsquerda(t.asString(QStringLiteral("CD_MEDICO")), 8, QLatin1Char('0')));
    m_ui->Emedico->setCurrentIndex(0);

    // Procedure codes are kept as stored. authorizationMessage pads them to 8.
    ExecutaConsulta(proceduresSql(code), t);
    const bool hasProcedures = t.isActive() && !t.eof();
    m_ui->Eprocedimento->setEnabled(hasProcedures);
    m_ui->Eprocedimento->clear();
    m_ui->Eprocedimento->addItem(kSelectPrompt, kNoCode);
    for (; hasProcedures && !t.eof(); t.next())
        m_ui->Eprocedimento->addItem(t.asString(QStringLiteral("NM_PROCEDIMENTO")),
                                     t.asString(QStringLiteral("CD_PROCEDIMENTO")));
    m_ui->Eprocedimento->setCurrentIndex(0);

    m_ui->Ecartao->setFocus();
}

void TFAutorizacaoSP::EcartaoChange()
{
    // Changes made by setCardMask itself are ignored here.
    if (m_changingMask)
        return;
    const QString value = cardValue();
    // Only the first character decides. Any other first digit leaves the current mask, or no mask,
    // in place.
    if (value.startsWith(QLatin1Char('6')))
        setCardMask(kHolderMask);
    else if (value.startsWith(QLatin1Char('9')))
        setCardMask(kDependentMask);
}

void TFAutorizacaoSP::EcartaoExit()
{
    try {
        cardStep();
    } catch (const std::exception &error) {
        reportError(QStringLiteral("Ocorreu o seguinte erro: ") + QChar(13), error, MsgAlerta);
    }
}

void TFAutorizacaoSP::cardStep()
{
    DataSet &t = newTable();
    const QString card = cardValue();
    if (card.isEmpty())
        return;
    // OK stays off unless this step reaches a "00" pre-check, so an invalid card can never be
    // authorized.
    m_ui->bOK->setEnabled(false);
    m_ui->Lusuario->clear();

    // The card is a holder card when its first six characters equal the login's card prefix. An
    // empty prefix makes every card a dependent card.
    const bool holder =
        Esquerda(card, 6) == loginState().PrefixoCartao && !loginState().PrefixoCartao.isEmpty();
    showPhone(holder);
    // The phone mask is set and the field cleared on every card step, so a phone from the last
    // card never carries over.
    m_ui->EFone->setInputMask(EditMask::parse(kPhoneMask).inputMask());
    m_ui->EFone->clear();

    if (holder) {
        ExecutaConsulta(
            holderSql(Copia(card, 7, 2), Copia(card, 10, 6), Copia(card, 9, 1), Copia(card, 16, 1)), t);
        if (!t.isActive() || t.eof()) {
            MostraMensagem(QStringLiteral("Cartão Quelmora Inválido"), MsgAlerta);
            m_ui->Ecartao->setFocus();
            return;
        }
        m_ui->Lusuario->setText(t.asString(QStringLiteral("NOME")).toUpper());
        m_ui->ECel_Titular->setText(FormataFone(t.asString(QStringLiteral("CEL_PESSOAL"))));
        // A holder sends no dependent code. The empty value is padded into the message.
        xDependente.clear();
    } else {
        // The dependent code starts at position 9 and is six characters long.
        xDependente = Copia(card, 9, 6);
        qint32 dependent = 0;
        // The code must be exactly six digits that InteiroDecimal accepts. Otherwise no query runs
        // and the card is refused, so only a checked number goes into dependentSql.
        const bool sixDigits = xDependente.size() == 6 && ApenasDigitos(xDependente) == xDependente &&
                               InteiroDecimal(xDependente, dependent);
        if (sixDigits)
            ExecutaConsulta(dependentSql(dependent, Copia(card, 1, 2), Copia(card, 3, 6)), t);
        if (!sixDigits || !t.isActive() || t.eof()) {
            MostraMensagem(QStringLiteral("Cartão Inválido"), MsgAlerta);
            m_ui->Ecartao->setFocus();
            return;
        }
        m_ui->Lusuario->setText(t.asString(QStringLiteral("NOME")).toUpper());
    }

    // The pre-check sends "-88" and an empty message. Any reply other than "00" is shown as text,
    // and OK stays off.
    const QString reply = SMClientDoModulo()->Exec_Autoriza_Solavi(
        m_ui->EcodFor->text(), QString::number(loginState().CodUsuario), card, QStringLiteral("-88"),
        QStringLiteral("1"), QString());
    if (reply != QStringLiteral("00")) {
        MostraMensagem(reply, MsgAlerta);
        return;
    }
    m_ui->bOK->setEnabled(true);
    // The focus goes to the first control still needing input.
    if (m_ui->Emedico->isEnabled())
        m_ui->Emedico->setFocus();
    else if (m_ui->Eprocedimento->isEnabled())
        m_ui->Eprocedimento->setFocus();
    else
        m_ui->bOK->setFocus();
}

void TFAutorizacaoSP::bOKClick()
{
    // One click, one request: the button is off until the next successful card step.
    if (!m_ui->bOK->isEnabled())
        return;
    try {
        authorize();
    } catch (const std::exception &error) {
        reportError(QStringLiteral("Ocorreu o seguinte erro: ") + QChar(13), error, MsgAlerta);
    }
}

void TFAutorizacaoSP::authorize()
{
    // This is the card kind from the last card step, taken from the phone row that showPhone made
    // visible.
    const bool holder = m_ui->RzLabel5->isVisibleTo(this);
    const QString digits = ApenasDigitos(m_ui->EFone->text());
    // Index 0 is the prompt entry. The check applies only to a list that has rows.
    if (m_ui->Emedico->isEnabled() && m_ui->Emedico->currentIndex() == 0) {
        MostraMensagem(QStringLiteral("selecione o Medico"), MsgAlerta);
        return;
    }
    if (m_ui->Eprocedimento->isEnabled() && m_ui->Eprocedimento->currentIndex() == 0) {
        MostraMensagem(QStringLiteral("selecione o Procedimento"), MsgAlerta);
        return;
    }
    if (holder && digits.isEmpty()) {
        MostraMensagem(QStringLiteral("Favor Confirmar o CELULAR"), MsgAlerta);
        m_ui->EFone->setFocus();
        return;
    }
    // A Nextel phone needs 10 digits and any other phone 11. For example, "(11)9.8765.4321" yields
    // 11 digits.
    if (holder && m_ui->CB_nextel->isChecked() && digits.size() != 10) {
        MostraMensagem(QStringLiteral("informe CELULAR Nextel com os 10 dígitos"), MsgAlerta);
        m_ui->EFone->setFocus();
        return;
    }
    if (holder && !m_ui->CB_nextel->isChecked() && digits.size() != 11) {
        MostraMensagem(QStringLiteral("Informe o CELULAR com os 11 dígitos"), MsgAlerta);
        m_ui->EFone->setFocus();
        return;
    }

    // OK is turned off before the request. After any outcome, another successful card step is
    // needed to turn it on again.
    m_ui->bOK->setEnabled(false);
    // For a dependent, the phone field was cleared and is hidden, so the phone part of the message
    // is all spaces.
    const QString message = authorizationMessage(selectedCode(m_ui->Eprocedimento),
                                                 selectedCode(m_ui->Emedico), xDependente, digits);
    xRetorno = SMClientDoModulo()->Exec_Autoriza_Solavi(m_ui->EcodFor->text(),
                                                        QString::number(loginState().CodUsuario), cardValue(),
                                                        QStringLiteral("0"), QStringLiteral("1"), message);
    QString status;
    // The reply is read as a status and then the authorization number, split at ';'.
    ExtraiToken(xRetorno, QStringLiteral(";"), status);
    ExtraiToken(xRetorno, QStringLiteral(";"), xNSU);
    // Any status other than "00" is shown to the operator as information.
    if (status != QStringLiteral("00")) {
        MostraMensagem(status, MsgInformacao);
        return;
    }
    m_ui->LAutoriza->show();
    m_ui->Eautorizacao->show();
    m_ui->Eautorizacao->setText(xNSU);
    {
        // The operator reads the number while the message is up: the message keeps clear of it.
        const KeepVisible number({m_ui->LAutoriza, m_ui->Eautorizacao});
        MostraMensagem(QStringLiteral("Autorizado"), MsgInformacao);
    }
    // The screen is reset and the login's supplier taken again, so the next authorization starts
    // at the card field.
    Limpa_Tela();
    takeSupplierFromLogin();
}

void TFAutorizacaoSP::JvXPButton14Click()
{
    close();
}
