/*
 * Dialog in which the logged-in operator changes the password. The OK button runs changePassword,
 * and any std::exception it throws is shown in the standard error box. It reads the operator's row
 * and checks the current password against the stored encoding. It checks that the two new entries
 * agree and differ from the current and the previous password, asks for confirmation, then sends
 * one update. Cancel rejects the dialog.
 */
#include "client/shell/EAltSenha.h"

#include "client/app/DataSet.h"
#include "client/app/LoginState.h"
#include "client/app/Messages.h"
#include "client/app/Queries.h"
#include "client/dialogs/EnterNavigation.h"
#include "client/dialogs/ErrorReport.h"
#include "client/shell/Images.h"
#include "client/shell/Openers.h"
#include "client/shell/UAcesso.h"
#include "common/uFuncoes.h"
#include "ui_EAltSenha.h"

#include <QLineEdit>
#include <QToolButton>

TFAlteraSenha::TFAlteraSenha(QWidget *parent)
    : ModalWindow(parent), m_ui(std::make_unique<Ui::TFAlteraSenha>())
{
    m_ui->setupUi(this);
    setObjectName(QStringLiteral("FAlteraSenha"));
    m_ui->bOK->setIcon(Images::glyph(Images::Glyph::Save));
    m_ui->Bcancelar->setIcon(Images::glyph(Images::Glyph::Exit));

    // Enter in an edit moves to the next control.
    auto *navigation = new EnterNavigation(this);
    for (QLineEdit *field : {m_ui->EsenhaA, m_ui->ESenha1, m_ui->ESenha2})
        navigation->watch(field);
    m_ui->EsenhaA->setFocus();

    connect(m_ui->bOK, &QToolButton::clicked, this, &TFAlteraSenha::bOKClick);
    connect(m_ui->Bcancelar, &QToolButton::clicked, this, &TFAlteraSenha::BcancelarClick);
}

TFAlteraSenha::~TFAlteraSenha() = default;

QString TFAlteraSenha::sqlChangePassword(qint32 code, const QString &newEncoded)
{
    // Three digits with leading zeros as the stored codes expect; wider codes keep all their digits.
    const int width = qMax(3, int(QString::number(code).size()));
    // The update copies the stored SENHA into USENHA in the same statement, so the old password
    // becomes the previous one checked at the next change. Code 7 is written as '007'; code 1234
    // stays '1234'.
    return QStringLiteral("update USUARIOS set USENHA = SENHA, SENHA = ") + Aspas(newEncoded) +
           QStringLiteral(" where CODIGO = ") + Aspas(NumeroComZeros(width, 0, code));
}

QString TFAlteraSenha::encode(const QString &password)
{
    // Capitalises the password and pads it with spaces to six characters before encoding, the same
    // steps as the login check in TFAcesso::VerificaSenha. The result can therefore be compared
    // with the stored SENHA.
    return CodificaSenha(PreencheDireita(MaiusculasAscii(password), 6, QLatin1Char(' ')), 6);
}

bool TFAlteraSenha::succeeded(const QString &reply)
{
    const QString capitals = MaiusculasAscii(reply);
    // A case-insensitive substring test, so "Ok" anywhere in the reply is enough.
    return capitals.contains(QStringLiteral("SUCESSO")) || capitals.contains(QStringLiteral("OK"));
}

void TFAlteraSenha::bOKClick()
{
    try {
        changePassword();
    } catch (const std::exception &error) {
        showDefaultError(error);
    }
}

void TFAlteraSenha::changePassword()
{
    const qint32 code = loginState().CodUsuario;
    DataSet table(this);
    ExecutaConsulta(TFAcesso::sqlOperator(code), table);
    // An inactive or empty result means there is no row for the logged-in code, and nothing is
    // changed.
    if (!table.isActive() || table.eof()) {
        MostraMensagem(QStringLiteral("Nao encontrei o usuário: ") + QString::number(code), MsgAlerta);
        return;
    }
    // The current password is compared in its encoded form against the stored value.
    if (encode(m_ui->EsenhaA->text()) != table.asString(QStringLiteral("SENHA"))) {
        MostraMensagem(QStringLiteral("Senha atual inválida."), MsgAlerta);
        m_ui->EsenhaA->setFocus();
        return;
    }
    if (m_ui->ESenha1->text() != m_ui->ESenha2->text()) {
        MostraMensagem(QStringLiteral("Senhas desiguais."), MsgAlerta);
        m_ui->ESenha1->setFocus();
        return;
    }
    if (m_ui->ESenha1->text() == m_ui->EsenhaA->text()) {
        MostraMensagem(QStringLiteral("A nova senha dever ser diferente da atual."), MsgAlerta);
        m_ui->ESenha1->setFocus();
        return;
    }
    const QString newEncoded = encode(m_ui->ESenha1->text());
    // A null USENHA means there was no earlier change, so any new password passes this check.
    if (!table.isNull(QStringLiteral("USENHA")) && newEncoded == table.asString(QStringLiteral("USENHA"))) {
        MostraMensagem(QStringLiteral("A nova senhas dever ser diferente da ultima senha alterada."),
                       MsgAlerta);
        m_ui->ESenha1->setFocus();
        return;
    }
    if (!MostraMensagem(QStringLiteral("Confirma ?"), MsgPergunta))
        return;
    if (succeeded(sendCommand(sqlChangePassword(code, newEncoded))))
        MostraMensagem(QStringLiteral("Senha alterada com sucesso."), MsgInformacao);
    else
        MostraMensagem(QStringLiteral("Não foi possível alterar sua senha."), MsgAlerta);
    // The dialog closes whether or not the server accepted the change.
    accept();
}

void TFAlteraSenha::BcancelarClick()
{
    reject();
}
