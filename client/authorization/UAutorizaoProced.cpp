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

const QString TFAutorizacaoSP::mascaraTitular = QStringLiteral("9999\\-9999\\-9999\\-9999;0;_");
const QString TFAutorizacaoSP::mascaraDependente = QStringLiteral("99/999999-999999;0;_");
const QString TFAutorizacaoSP::mascaraFone = QStringLiteral("(99)9.9999.9999;0");

namespace {
const QString selecione = QStringLiteral("Selecione...");
const QString semCodigo = QStringLiteral("00000000");

// The value of the selected entry; a disabled list gives its first entry's.
QString valorDaLista(const QComboBox *c)
{
    return (c->isEnabled() ? c->currentData() : c->itemData(0)).toString();
}
} // namespace

TFAutorizacaoSP::TFAutorizacaoSP(QWidget *parent)
    : ModalWindow(parent), m_ui(std::make_unique<Ui::TFAutorizacaoSP>())
{
    m_ui->setupUi(this);

    // The monospace hint picks a fixed-width fallback where Courier New is missing; Designer cannot say it.
    QFont fixa(QStringLiteral("Courier New"));
    fixa.setStyleHint(QFont::Monospace);
    fixa.setPointSize(12);
    m_ui->Ecartao->setFont(fixa);
    // The lists' first entry carries the empty code.
    for (QComboBox *c : {m_ui->Emedico, m_ui->Eprocedimento})
        c->addItem(selecione, semCodigo);

    m_navegacao = new EnterNavigation(this);
    m_navegacao->onExit(m_ui->EcodFor, [this] { EcodForExit(); });
    m_navegacao->onExit(m_ui->Ecartao, [this] { EcartaoExit(); });
    for (QWidget *w : std::initializer_list<QWidget *>{m_ui->Emedico, m_ui->Eprocedimento, m_ui->EFone,
                                                       m_ui->CB_nextel, m_ui->bOK, m_ui->JvXPButton14})
        m_navegacao->watch(w);
    connect(m_ui->Ecartao, &QLineEdit::textChanged, this, &TFAutorizacaoSP::EcartaoChange);
    connect(m_ui->bOK, &QPushButton::clicked, this, &TFAutorizacaoSP::bOKClick);
    connect(m_ui->JvXPButton14, &QPushButton::clicked, this, &TFAutorizacaoSP::JvXPButton14Click);

    mostraFone(false);
    m_ui->LAutoriza->hide();
    m_ui->Eautorizacao->hide();
}

TFAutorizacaoSP::~TFAutorizacaoSP()
{
    // The exit handlers call into this class: none may run while the base class takes the fields down.
    delete m_navegacao;
}

QString TFAutorizacaoSP::sqlFornecedor(const QString &codigo)
{
    return QStringLiteral("select FANTASIA, STATUS from LOJAS where CODIGO = ") + Aspas(codigo);
}

QString TFAutorizacaoSP::sqlMedicos(const QString &codigo)
{
    return QStringLiteral("select CD_MEDICO, NM_MEDICO, CRM from CS_MEDICOS where LOJA = ") + Aspas(codigo);
}

QString TFAutorizacaoSP::sqlProcedimentos(const QString &codigo)
{
    return QStringLiteral("select CD_PROCEDIMENTO, NM_PROCEDIMENTO from CS_PROCEDIMENTOS where LOJA = ") +
           Aspas(codigo);
}

QString TFAutorizacaoSP::sqlTitular(const QString &franquia, const QString &codigo, const QString &via,
                                    const QString &dv)
{
    return QStringLiteral(
               "select NOME, STATUS, CPF as CIC, CEL_PESSOAL from MC_CARTOES where C_FRANQUIA = ") +
           Aspas(franquia) + QStringLiteral(" and C_CODIGO = ") + Aspas(codigo) +
           QStringLiteral(" and C_VIA = ") + Aspas(via) + QStringLiteral(" and C_DV = ") + Aspas(dv);
}

QString TFAutorizacaoSP::sqlDependente(qint32 dependente, const QString &franquia, const QString &codigo)
{
    return QStringLiteral("select NOME from DEPENDENTES where CD_DEPENDENTE = ") +
           QString::number(dependente) + QStringLiteral(" and C_FRANQUIA = ") + Aspas(franquia) +
           QStringLiteral(" and C_CODIGO = ") + Aspas(codigo);
}

QString TFAutorizacaoSP::MontaMensagem(const QString &procedimento, const QString &medico,
                                       const QString &dependente, const QString &fone)
{
    const QChar zero = QLatin1Char('0');
    const QChar barra = QLatin1Char('|');
    return Replica(QStringLiteral(" "), 15) + barra + PreencheEsquerda(procedimento, 8, zero) + barra +
           PreencheEsquerda(medico, 8, zero) + barra + PreencheEsquerda(dependente, 8, zero) + barra +
           PreencheDireita(SoNumeros(fone, false), 11, QLatin1Char(' '));
}

QString TFAutorizacaoSP::valorCartao() const
{
    if (m_ui->Ecartao->inputMask().isEmpty())
        return m_ui->Ecartao->text();
    return m_mascaraCartao.value(m_ui->Ecartao->displayText());
}

DataSet &TFAutorizacaoSP::novaTabela()
{
    delete tTempA;
    tTempA = new DataSet(this);
    return *tTempA;
}

void TFAutorizacaoSP::mostraFone(bool titular)
{
    for (QWidget *w : std::initializer_list<QWidget *>{m_ui->RzLabel5, m_ui->RzLabel6, m_ui->CB_nextel,
                                                       m_ui->ECel_Titular, m_ui->EFone})
        w->setVisible(titular);
}

void TFAutorizacaoSP::defineMascaraCartao(const QString &notacao)
{
    const EditMask nova = EditMask::parse(notacao);
    if (m_ui->Ecartao->inputMask() == nova.inputMask())
        return;
    // The digits typed so far stay, refitted to the new mask.
    const QString digitos = ApenasDigitos(valorCartao());
    m_mudandoMascara = true;
    m_mascaraCartao = nova;
    m_ui->Ecartao->setInputMask(nova.inputMask());
    m_ui->Ecartao->setText(digitos);
    m_ui->Ecartao->setCursorPosition(int(m_ui->Ecartao->displayText().indexOf(nova.blank)) < 0
                                         ? int(m_ui->Ecartao->displayText().size())
                                         : int(m_ui->Ecartao->displayText().indexOf(nova.blank)));
    m_mudandoMascara = false;
}

void TFAutorizacaoSP::Limpa_Tela()
{
    m_ui->LAutoriza->hide();
    m_ui->Eautorizacao->hide();
    for (QLineEdit *e : {m_ui->EcodFor, m_ui->Lfornecedor, m_ui->Ecartao, m_ui->Lusuario, m_ui->ECel_Titular,
                         m_ui->EFone, m_ui->Eautorizacao})
        e->clear();
    m_ui->bOK->setEnabled(false);
    m_ui->Emedico->setCurrentIndex(0);
    m_ui->Eprocedimento->setCurrentIndex(0);
}

void TFAutorizacaoSP::showEvent(QShowEvent *evento)
{
    ModalWindow::showEvent(evento);
    if (!m_mostrado) {
        m_mostrado = true;
        FormShow();
    }
}

void TFAutorizacaoSP::FormShow()
{
    Limpa_Tela();
    colocaFornecedorDoLogin();
}

// The login's company as the supplier: its step runs and the field is locked; without one the operator types
// it.
void TFAutorizacaoSP::colocaFornecedorDoLogin()
{
    m_ui->EcodFor->setText(loginState().CodEmpresa);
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
        etapaFornecedor();
    } catch (const std::exception &erro) {
        showDefaultError(erro);
    }
}

void TFAutorizacaoSP::etapaFornecedor()
{
    DataSet &t = novaTabela();
    const QString codigo = m_ui->EcodFor->text();
    if (codigo.isEmpty())
        return;
    m_ui->Lfornecedor->clear();
    ExecutaConsulta(sqlFornecedor(codigo), t);
    if (!t.isActive() || t.eof()) {
        MostraMensagem(QStringLiteral("Codigo de Fornecedor não Cadastrado"), MsgAlerta);
        m_ui->EcodFor->setFocus();
        return;
    }
    m_ui->Lfornecedor->setText(t.asString(QStringLiteral("FANTASIA")).toUpper());
    if (t.asString(QStringLiteral("STATUS")) != QStringLiteral("1")) {
        MostraMensagem(QStringLiteral("Fornecedor está Inativo"), MsgAlerta);
        m_ui->EcodFor->setFocus();
        return;
    }

    ExecutaConsulta(sqlMedicos(codigo), t);
    const bool temMedicos = t.isActive() && !t.eof();
    m_ui->Emedico->setEnabled(temMedicos);
    m_ui->Emedico->clear();
    m_ui->Emedico->addItem(selecione, semCodigo);
    for (; temMedicos && !t.eof(); t.next())
        m_ui->Emedico->addItem(
            t.asString(QStringLiteral("NM_MEDICO")) + QStringLiteral(" - CRM: ") +
                t.asString(QStringLiteral("CRM")),
            PreencheEsquerda(t.asString(QStringLiteral("CD_MEDICO")), 8, QLatin1Char('0')));
    m_ui->Emedico->setCurrentIndex(0);

    ExecutaConsulta(sqlProcedimentos(codigo), t);
    const bool temProcedimentos = t.isActive() && !t.eof();
    m_ui->Eprocedimento->setEnabled(temProcedimentos);
    m_ui->Eprocedimento->clear();
    m_ui->Eprocedimento->addItem(selecione, semCodigo);
    for (; temProcedimentos && !t.eof(); t.next())
        m_ui->Eprocedimento->addItem(t.asString(QStringLiteral("NM_PROCEDIMENTO")),
                                     t.asString(QStringLiteral("CD_PROCEDIMENTO")));
    m_ui->Eprocedimento->setCurrentIndex(0);

    m_ui->Ecartao->setFocus();
}

void TFAutorizacaoSP::EcartaoChange()
{
    if (m_mudandoMascara)
        return;
    const QString valor = valorCartao();
    if (valor.startsWith(QLatin1Char('6')))
        defineMascaraCartao(mascaraTitular);
    else if (valor.startsWith(QLatin1Char('9')))
        defineMascaraCartao(mascaraDependente);
}

void TFAutorizacaoSP::EcartaoExit()
{
    try {
        etapaCartao();
    } catch (const std::exception &erro) {
        reportError(QStringLiteral("Ocorreu o seguinte erro: ") + QChar(13), erro, MsgAlerta);
    }
}

void TFAutorizacaoSP::etapaCartao()
{
    DataSet &t = novaTabela();
    const QString cartao = valorCartao();
    if (cartao.isEmpty())
        return;
    m_ui->bOK->setEnabled(false);
    m_ui->Lusuario->clear();

    const bool titular =
        Esquerda(cartao, 6) == loginState().PrefixoCartao && !loginState().PrefixoCartao.isEmpty();
    mostraFone(titular);
    m_ui->EFone->setInputMask(EditMask::parse(mascaraFone).inputMask());
    m_ui->EFone->clear();

    if (titular) {
        ExecutaConsulta(
            sqlTitular(Copia(cartao, 7, 2), Copia(cartao, 10, 6), Copia(cartao, 9, 1), Copia(cartao, 16, 1)),
            t);
        if (!t.isActive() || t.eof()) {
            MostraMensagem(QStringLiteral("Cartão Quelmora Inválido"), MsgAlerta);
            m_ui->Ecartao->setFocus();
            return;
        }
        m_ui->Lusuario->setText(t.asString(QStringLiteral("NOME")).toUpper());
        m_ui->ECel_Titular->setText(FormataFone(t.asString(QStringLiteral("CEL_PESSOAL"))));
        xDependente.clear();
    } else {
        xDependente = Copia(cartao, 9, 6);
        qint32 dependente = 0;
        const bool seisDigitos = xDependente.size() == 6 && ApenasDigitos(xDependente) == xDependente &&
                                 InteiroDecimal(xDependente, dependente);
        if (seisDigitos)
            ExecutaConsulta(sqlDependente(dependente, Copia(cartao, 1, 2), Copia(cartao, 3, 6)), t);
        if (!seisDigitos || !t.isActive() || t.eof()) {
            MostraMensagem(QStringLiteral("Cartão Inválido"), MsgAlerta);
            m_ui->Ecartao->setFocus();
            return;
        }
        m_ui->Lusuario->setText(t.asString(QStringLiteral("NOME")).toUpper());
    }

    const QString resposta = SMClientDoModulo()->Exec_Autoriza_Solavi(
        m_ui->EcodFor->text(), QString::number(loginState().CodUsuario), cartao, QStringLiteral("-88"),
        QStringLiteral("1"), QString());
    if (resposta != QStringLiteral("00")) {
        MostraMensagem(resposta, MsgAlerta);
        return;
    }
    m_ui->bOK->setEnabled(true);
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
        autoriza();
    } catch (const std::exception &erro) {
        reportError(QStringLiteral("Ocorreu o seguinte erro: ") + QChar(13), erro, MsgAlerta);
    }
}

void TFAutorizacaoSP::autoriza()
{
    const bool titular = m_ui->RzLabel5->isVisibleTo(this);
    const QString digitos = ApenasDigitos(m_ui->EFone->text());
    if (m_ui->Emedico->isEnabled() && m_ui->Emedico->currentIndex() == 0) {
        MostraMensagem(QStringLiteral("selecione o Medico"), MsgAlerta);
        return;
    }
    if (m_ui->Eprocedimento->isEnabled() && m_ui->Eprocedimento->currentIndex() == 0) {
        MostraMensagem(QStringLiteral("selecione o Procedimento"), MsgAlerta);
        return;
    }
    if (titular && digitos.isEmpty()) {
        MostraMensagem(QStringLiteral("Favor Confirmar o CELULAR"), MsgAlerta);
        m_ui->EFone->setFocus();
        return;
    }
    if (titular && m_ui->CB_nextel->isChecked() && digitos.size() != 10) {
        MostraMensagem(QStringLiteral("informe CELULAR Nextel com os 10 dígitos"), MsgAlerta);
        m_ui->EFone->setFocus();
        return;
    }
    if (titular && !m_ui->CB_nextel->isChecked() && digitos.size() != 11) {
        MostraMensagem(QStringLiteral("Informe o CELULAR com os 11 dígitos"), MsgAlerta);
        m_ui->EFone->setFocus();
        return;
    }

    m_ui->bOK->setEnabled(false);
    const QString mensagem =
        MontaMensagem(valorDaLista(m_ui->Eprocedimento), valorDaLista(m_ui->Emedico), xDependente, digitos);
    xRetorno = SMClientDoModulo()->Exec_Autoriza_Solavi(
        m_ui->EcodFor->text(), QString::number(loginState().CodUsuario), valorCartao(), QStringLiteral("0"),
        QStringLiteral("1"), mensagem);
    QString status;
    ExtraiToken(xRetorno, QStringLiteral(";"), status);
    ExtraiToken(xRetorno, QStringLiteral(";"), xNSU);
    if (status != QStringLiteral("00")) {
        MostraMensagem(status, MsgInformacao);
        return;
    }
    m_ui->LAutoriza->show();
    m_ui->Eautorizacao->show();
    m_ui->Eautorizacao->setText(xNSU);
    {
        // The operator reads the number while the message is up: the message keeps clear of it.
        const KeepVisible numero({m_ui->LAutoriza, m_ui->Eautorizacao});
        MostraMensagem(QStringLiteral("Autorizado"), MsgInformacao);
    }
    Limpa_Tela();
    colocaFornecedorDoLogin();
}

void TFAutorizacaoSP::JvXPButton14Click()
{
    close();
}
