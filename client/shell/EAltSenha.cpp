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
    m_ui->bOK->setIcon(Images::glifo(Images::Glyph::Salvar));
    m_ui->Bcancelar->setIcon(Images::glifo(Images::Glyph::Sair));

    // Enter in an edit moves to the next control.
    auto *navegacao = new EnterNavigation(this);
    for (QLineEdit *campo : {m_ui->EsenhaA, m_ui->ESenha1, m_ui->ESenha2})
        navegacao->watch(campo);
    m_ui->EsenhaA->setFocus();

    connect(m_ui->bOK, &QToolButton::clicked, this, &TFAlteraSenha::bOKClick);
    connect(m_ui->Bcancelar, &QToolButton::clicked, this, &TFAlteraSenha::BcancelarClick);
}

TFAlteraSenha::~TFAlteraSenha() = default;

QString TFAlteraSenha::sqlTrocaSenha(qint32 codigo, const QString &novaCodificada)
{
    // Three digits with leading zeros as the stored codes expect; wider codes keep all their digits.
    const int largura = qMax(3, int(QString::number(codigo).size()));
    return QStringLiteral("update USUARIOS set USENHA = SENHA, SENHA = ") + Aspas(novaCodificada) +
           QStringLiteral(" where CODIGO = ") + Aspas(NumeroComZeros(largura, 0, codigo));
}

QString TFAlteraSenha::codifica(const QString &senha)
{
    return CodificaSenha(PreencheDireita(MaiusculasAscii(senha), 6, QLatin1Char(' ')), 6);
}

bool TFAlteraSenha::sucesso(const QString &resposta)
{
    const QString maiusculas = MaiusculasAscii(resposta);
    return maiusculas.contains(QStringLiteral("SUCESSO")) || maiusculas.contains(QStringLiteral("OK"));
}

void TFAlteraSenha::bOKClick()
{
    try {
        trocaSenha();
    } catch (const std::exception &erro) {
        showDefaultError(erro);
    }
}

void TFAlteraSenha::trocaSenha()
{
    const qint32 codigo = loginState().CodUsuario;
    DataSet tabela(this);
    ExecutaConsulta(TFAcesso::sqlOperador(codigo), tabela);
    if (!tabela.isActive() || tabela.eof()) {
        MostraMensagem(QStringLiteral("Nao encontrei o usuário: ") + QString::number(codigo), MsgAlerta);
        return;
    }
    if (codifica(m_ui->EsenhaA->text()) != tabela.asString(QStringLiteral("SENHA"))) {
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
    const QString nova = codifica(m_ui->ESenha1->text());
    if (!tabela.isNull(QStringLiteral("USENHA")) && nova == tabela.asString(QStringLiteral("USENHA"))) {
        MostraMensagem(QStringLiteral("A nova senhas dever ser diferente da ultima senha alterada."),
                       MsgAlerta);
        m_ui->ESenha1->setFocus();
        return;
    }
    if (!MostraMensagem(QStringLiteral("Confirma ?"), MsgPergunta))
        return;
    if (sucesso(sendCommand(sqlTrocaSenha(codigo, nova))))
        MostraMensagem(QStringLiteral("Senha alterada com sucesso."), MsgInformacao);
    else
        MostraMensagem(QStringLiteral("Não foi possível alterar sua senha."), MsgAlerta);
    accept();
}

void TFAlteraSenha::BcancelarClick()
{
    reject();
}
