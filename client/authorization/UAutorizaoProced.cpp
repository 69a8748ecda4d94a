#include "UAutorizaoProced.h"

#include "Consultas.h"
#include "EstadoLogin.h"
#include "JanelaMensagem.h"
#include "MemTable.h"
#include "Mensagem.h"
#include "ServerError.h"
#include "UCM.h"
#include "uFuncoes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

const QString TFAutorizacaoSP::mascaraTitular = QStringLiteral("9999\\-9999\\-9999\\-9999;0;_");
const QString TFAutorizacaoSP::mascaraDependente = QStringLiteral("99/999999-999999;0;_");
const QString TFAutorizacaoSP::mascaraFone = QStringLiteral("(99)9.9999.9999;0");

namespace {
const QString selecione = QStringLiteral("Selecione...");
const QString semCodigo = QStringLiteral("00000000");

bool ehEnter(const QEvent *evento)
{
    const int tecla = static_cast<const QKeyEvent *>(evento)->key();
    return tecla == Qt::Key_Return || tecla == Qt::Key_Enter;
}

// Leaving a field for another control of the window, not losing the keyboard to another window.
bool saidaDoCampo(const QEvent *evento)
{
    const auto razao = static_cast<const QFocusEvent *>(evento)->reason();
    return razao != Qt::ActiveWindowFocusReason && razao != Qt::PopupFocusReason;
}

QLabel *rotulo(const QString &nome, const QString &texto, QWidget *pai)
{
    auto *l = new QLabel(texto, pai);
    l->setObjectName(nome);
    l->setStyleSheet(QStringLiteral("font-weight: bold;"));
    return l;
}

QLineEdit *campo(const QString &nome, QWidget *pai, bool somenteLeitura = false)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(nome);
    e->setReadOnly(somenteLeitura);
    return e;
}

QComboBox *lista(const QString &nome, QWidget *pai)
{
    auto *c = new QComboBox(pai);
    c->setObjectName(nome);
    c->setEditable(false);
    c->setCursor(Qt::PointingHandCursor);
    c->addItem(selecione, semCodigo);
    return c;
}

// The value of the selected entry; a disabled list gives its first entry's.
QString valorDaLista(const QComboBox *c)
{
    return (c->isEnabled() ? c->currentData() : c->itemData(0)).toString();
}
} // namespace

TFAutorizacaoSP::TFAutorizacaoSP(QWidget *parent) : JanelaModal(parent)
{
    setObjectName(QStringLiteral("FAutorizacaoSP"));
    setMinimumWidth(620);

    RelativePanel1 = new QLabel(QStringLiteral(" Autorização de Procedimento"), this);
    RelativePanel1->setObjectName(QStringLiteral("RelativePanel1"));
    RelativePanel1->setStyleSheet(QStringLiteral("QLabel { background: palette(highlight); color: white; "
                                                 "font-weight: bold; font-size: 14pt; padding: 8px; }"));

    RzGroupBox1 = new QGroupBox(QStringLiteral(" Lançamento "), this);
    RzGroupBox1->setObjectName(QStringLiteral("RzGroupBox1"));
    QWidget *g = RzGroupBox1;

    RzLabel1 = rotulo(QStringLiteral("RzLabel1"), QStringLiteral("ESTABELECIMENTO"), g);
    EcodFor = campo(QStringLiteral("EcodFor"), g);
    EcodFor->setMaxLength(6);
    EcodFor->setMaximumWidth(90);
    Lfornecedor = campo(QStringLiteral("Lfornecedor"), g, true);
    RzLabel2 = rotulo(QStringLiteral("RzLabel2"), QStringLiteral("Nº do CARTÃO"), g);
    Ecartao = campo(QStringLiteral("Ecartao"), g);
    QFont fixa(QStringLiteral("Courier New"));
    fixa.setStyleHint(QFont::Monospace);
    fixa.setPointSize(12);
    Ecartao->setFont(fixa);
    RzLabel3 = rotulo(QStringLiteral("RzLabel3"), QStringLiteral("NOME DO USUÁRIO"), g);
    Lusuario = campo(QStringLiteral("Lusuario"), g, true);
    RzLabel4 = rotulo(QStringLiteral("RzLabel4"), QStringLiteral("PROFISSIONAL"), g);
    Emedico = lista(QStringLiteral("Emedico"), g);
    RzLabel9 = rotulo(QStringLiteral("RzLabel9"), QStringLiteral("PROCEDIMENTO"), g);
    Eprocedimento = lista(QStringLiteral("Eprocedimento"), g);
    RzLabel5 = rotulo(QStringLiteral("RzLabel5"), QStringLiteral("CELULAR ATUAL DO TITULAR"), g);
    ECel_Titular = campo(QStringLiteral("ECel_Titular"), g, true);
    RzLabel6 = rotulo(QStringLiteral("RzLabel6"), QStringLiteral("CONFIRME O CELULAR"), g);
    EFone = campo(QStringLiteral("EFone"), g);
    CB_nextel = new QCheckBox(QStringLiteral("MARQUE AQUI SE FOR NEXTEL SEM O 9"), g);
    CB_nextel->setObjectName(QStringLiteral("CB_nextel"));
    LAutoriza = rotulo(QStringLiteral("LAutoriza"), QStringLiteral("Nº da AUTORIZAÇÃO"), g);
    Eautorizacao = campo(QStringLiteral("Eautorizacao"), g, true);
    Eautorizacao->setText(QStringLiteral("1-2-3-4-5-6-7"));
    Eautorizacao->setAlignment(Qt::AlignRight);
    Eautorizacao->setStyleSheet(
        QStringLiteral("QLineEdit { color: red; font-weight: bold; font-size: 14pt; }"));

    for (QLineEdit *maiusculas : {Lfornecedor, Lusuario})
        maiusculas->setStyleSheet(QStringLiteral("QLineEdit { background: #f4f4f4; }"));

    auto *grade = new QGridLayout(RzGroupBox1);
    grade->addWidget(RzLabel1, 0, 0, 1, 2);
    grade->addWidget(EcodFor, 1, 0);
    grade->addWidget(Lfornecedor, 1, 1);
    grade->addWidget(RzLabel2, 2, 0, 1, 2);
    grade->addWidget(Ecartao, 3, 0, 1, 2);
    grade->addWidget(RzLabel3, 4, 0, 1, 2);
    grade->addWidget(Lusuario, 5, 0, 1, 2);
    grade->addWidget(RzLabel4, 6, 0, 1, 2);
    grade->addWidget(Emedico, 7, 0, 1, 2);
    grade->addWidget(RzLabel9, 8, 0, 1, 2);
    grade->addWidget(Eprocedimento, 9, 0, 1, 2);
    grade->addWidget(RzLabel5, 10, 0, 1, 2);
    grade->addWidget(ECel_Titular, 11, 0, 1, 2);
    grade->addWidget(RzLabel6, 12, 0, 1, 2);
    grade->addWidget(EFone, 13, 0, 1, 2);
    grade->addWidget(CB_nextel, 14, 0, 1, 2);
    grade->addWidget(LAutoriza, 15, 0, 1, 2);
    grade->addWidget(Eautorizacao, 16, 0, 1, 2);

    bOK = new QPushButton(QStringLiteral("&Salvar"), this);
    bOK->setObjectName(QStringLiteral("bOK"));
    JvXPButton14 = new QPushButton(QStringLiteral("Sair"), this);
    JvXPButton14->setObjectName(QStringLiteral("JvXPButton14"));
    for (QPushButton *b : {bOK, JvXPButton14}) {
        b->setAutoDefault(false);
        b->setMinimumSize(100, 36);
    }
    auto *faixa = new QHBoxLayout;
    faixa->addStretch(1);
    faixa->addWidget(bOK);
    faixa->addWidget(JvXPButton14);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(RelativePanel1);
    layout->addWidget(RzGroupBox1);
    layout->addLayout(faixa);

    // Tab order as the operator meets the fields.
    setTabOrder(EcodFor, Ecartao);
    setTabOrder(Ecartao, Emedico);
    setTabOrder(Emedico, Eprocedimento);
    setTabOrder(Eprocedimento, CB_nextel);
    setTabOrder(CB_nextel, EFone);
    setTabOrder(EFone, bOK);
    setTabOrder(bOK, JvXPButton14);
    for (QWidget *w : {Lfornecedor, Lusuario, ECel_Titular, Eautorizacao})
        w->setFocusPolicy(Qt::NoFocus);

    for (QWidget *w : std::initializer_list<QWidget *>{EcodFor, Ecartao, Emedico, Eprocedimento, EFone,
                                                       CB_nextel, bOK, JvXPButton14})
        w->installEventFilter(this);
    connect(Ecartao, &QLineEdit::textChanged, this, &TFAutorizacaoSP::EcartaoChange);
    connect(bOK, &QPushButton::clicked, this, &TFAutorizacaoSP::bOKClick);
    connect(JvXPButton14, &QPushButton::clicked, this, &TFAutorizacaoSP::JvXPButton14Click);

    mostraFone(false);
    LAutoriza->hide();
    Eautorizacao->hide();
}

TFAutorizacaoSP::~TFAutorizacaoSP() = default;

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
    if (Ecartao->inputMask().isEmpty())
        return Ecartao->text();
    return mascaraCartao_.valor(Ecartao->displayText());
}

MemTable &TFAutorizacaoSP::novaTabela()
{
    delete tTempA;
    tTempA = new MemTable(this);
    return *tTempA;
}

void TFAutorizacaoSP::mostraFone(bool titular)
{
    for (QWidget *w : std::initializer_list<QWidget *>{RzLabel5, RzLabel6, CB_nextel, ECel_Titular, EFone})
        w->setVisible(titular);
}

void TFAutorizacaoSP::defineMascaraCartao(const QString &notacao)
{
    const MascaraEdicao nova = MascaraEdicao::analisa(notacao);
    if (Ecartao->inputMask() == nova.inputMask())
        return;
    // The digits typed so far stay, refitted to the new mask.
    const QString digitos = ApenasDigitos(valorCartao());
    mudandoMascara_ = true;
    mascaraCartao_ = nova;
    Ecartao->setInputMask(nova.inputMask());
    Ecartao->setText(digitos);
    Ecartao->setCursorPosition(int(Ecartao->displayText().indexOf(nova.branco)) < 0
                                   ? int(Ecartao->displayText().size())
                                   : int(Ecartao->displayText().indexOf(nova.branco)));
    mudandoMascara_ = false;
}

void TFAutorizacaoSP::Limpa_Tela()
{
    LAutoriza->hide();
    Eautorizacao->hide();
    for (QLineEdit *e : {EcodFor, Lfornecedor, Ecartao, Lusuario, ECel_Titular, EFone, Eautorizacao})
        e->clear();
    bOK->setEnabled(false);
    Emedico->setCurrentIndex(0);
    Eprocedimento->setCurrentIndex(0);
}

void TFAutorizacaoSP::showEvent(QShowEvent *evento)
{
    JanelaModal::showEvent(evento);
    if (!mostrado_) {
        mostrado_ = true;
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
    EcodFor->setText(estadoLogin().CodEmpresa);
    if (!EcodFor->text().isEmpty()) {
        EcodForExit();
        Ecartao->setFocus();
        EcodFor->setReadOnly(true);
    } else {
        EcodFor->setFocus();
    }
}

void TFAutorizacaoSP::EcodForExit()
{
    try {
        etapaFornecedor();
    } catch (const std::exception &erro) {
        MostraMensagem(QStringLiteral("Ocorreu um erro ") + TextoDoErro(erro), MsgInformacao);
    }
}

void TFAutorizacaoSP::etapaFornecedor()
{
    MemTable &t = novaTabela();
    const QString codigo = EcodFor->text();
    if (codigo.isEmpty())
        return;
    Lfornecedor->clear();
    ExecutaConsulta(sqlFornecedor(codigo), t);
    if (!t.isActive() || t.eof()) {
        MostraMensagem(QStringLiteral("Codigo de Fornecedor não Cadastrado"), MsgAlerta);
        EcodFor->setFocus();
        return;
    }
    Lfornecedor->setText(t.asString(QStringLiteral("FANTASIA")).toUpper());
    if (t.asString(QStringLiteral("STATUS")) != QStringLiteral("1")) {
        MostraMensagem(QStringLiteral("Fornecedor está Inativo"), MsgAlerta);
        EcodFor->setFocus();
        return;
    }

    ExecutaConsulta(sqlMedicos(codigo), t);
    const bool temMedicos = t.isActive() && !t.eof();
    Emedico->setEnabled(temMedicos);
    Emedico->clear();
    Emedico->addItem(selecione, semCodigo);
    for (; temMedicos && !t.eof(); t.next())
        Emedico->addItem(t.asString(QStringLiteral("NM_MEDICO")) + QStringLiteral(" - CRM: ") +
                             t.asString(QStringLiteral("CRM")),
                         PreencheEsquerda(t.asString(QStringLiteral("CD_MEDICO")), 8, QLatin1Char('0')));
    Emedico->setCurrentIndex(0);

    ExecutaConsulta(sqlProcedimentos(codigo), t);
    const bool temProcedimentos = t.isActive() && !t.eof();
    Eprocedimento->setEnabled(temProcedimentos);
    Eprocedimento->clear();
    Eprocedimento->addItem(selecione, semCodigo);
    for (; temProcedimentos && !t.eof(); t.next())
        Eprocedimento->addItem(t.asString(QStringLiteral("NM_PROCEDIMENTO")),
                               t.asString(QStringLiteral("CD_PROCEDIMENTO")));
    Eprocedimento->setCurrentIndex(0);

    Ecartao->setFocus();
}

void TFAutorizacaoSP::EcartaoChange()
{
    if (mudandoMascara_)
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
        MostraMensagem(QStringLiteral("Ocorreu o seguinte erro: ") + QChar(13) + TextoDoErro(erro),
                       MsgAlerta);
    }
}

void TFAutorizacaoSP::etapaCartao()
{
    MemTable &t = novaTabela();
    const QString cartao = valorCartao();
    if (cartao.isEmpty())
        return;
    bOK->setEnabled(false);
    Lusuario->clear();

    const bool titular =
        Esquerda(cartao, 6) == estadoLogin().PrefixoCartao && !estadoLogin().PrefixoCartao.isEmpty();
    mostraFone(titular);
    EFone->setInputMask(MascaraEdicao::analisa(mascaraFone).inputMask());
    EFone->clear();

    if (titular) {
        ExecutaConsulta(
            sqlTitular(Copia(cartao, 7, 2), Copia(cartao, 10, 6), Copia(cartao, 9, 1), Copia(cartao, 16, 1)),
            t);
        if (!t.isActive() || t.eof()) {
            MostraMensagem(QStringLiteral("Cartão Quelmora Inválido"), MsgAlerta);
            Ecartao->setFocus();
            return;
        }
        Lusuario->setText(t.asString(QStringLiteral("NOME")).toUpper());
        ECel_Titular->setText(FormataFone(t.asString(QStringLiteral("CEL_PESSOAL"))));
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
            Ecartao->setFocus();
            return;
        }
        Lusuario->setText(t.asString(QStringLiteral("NOME")).toUpper());
    }

    const QString resposta = SMClientDoModulo()->Exec_Autoriza_Solavi(
        EcodFor->text(), QString::number(estadoLogin().CodUsuario), cartao, QStringLiteral("-88"),
        QStringLiteral("1"), QString());
    if (resposta != QStringLiteral("00")) {
        MostraMensagem(resposta, MsgAlerta);
        return;
    }
    bOK->setEnabled(true);
    if (Emedico->isEnabled())
        Emedico->setFocus();
    else if (Eprocedimento->isEnabled())
        Eprocedimento->setFocus();
    else
        bOK->setFocus();
}

void TFAutorizacaoSP::bOKClick()
{
    // One click, one request: the button is off until the next successful card step.
    if (!bOK->isEnabled())
        return;
    try {
        autoriza();
    } catch (const std::exception &erro) {
        MostraMensagem(QStringLiteral("Ocorreu o seguinte erro: ") + QChar(13) + TextoDoErro(erro),
                       MsgAlerta);
    }
}

void TFAutorizacaoSP::autoriza()
{
    const bool titular = RzLabel5->isVisibleTo(this);
    const QString digitos = ApenasDigitos(EFone->text());
    if (Emedico->isEnabled() && Emedico->currentIndex() == 0) {
        MostraMensagem(QStringLiteral("selecione o Medico"), MsgAlerta);
        return;
    }
    if (Eprocedimento->isEnabled() && Eprocedimento->currentIndex() == 0) {
        MostraMensagem(QStringLiteral("selecione o Procedimento"), MsgAlerta);
        return;
    }
    if (titular && digitos.isEmpty()) {
        MostraMensagem(QStringLiteral("Favor Confirmar o CELULAR"), MsgAlerta);
        EFone->setFocus();
        return;
    }
    if (titular && CB_nextel->isChecked() && digitos.size() != 10) {
        MostraMensagem(QStringLiteral("informe CELULAR Nextel com os 10 dígitos"), MsgAlerta);
        EFone->setFocus();
        return;
    }
    if (titular && !CB_nextel->isChecked() && digitos.size() != 11) {
        MostraMensagem(QStringLiteral("Informe o CELULAR com os 11 dígitos"), MsgAlerta);
        EFone->setFocus();
        return;
    }

    bOK->setEnabled(false);
    const QString mensagem =
        MontaMensagem(valorDaLista(Eprocedimento), valorDaLista(Emedico), xDependente, digitos);
    xRetorno = SMClientDoModulo()->Exec_Autoriza_Solavi(
        EcodFor->text(), QString::number(estadoLogin().CodUsuario), valorCartao(), QStringLiteral("0"),
        QStringLiteral("1"), mensagem);
    QString status;
    ExtraiToken(xRetorno, QStringLiteral(";"), status);
    ExtraiToken(xRetorno, QStringLiteral(";"), xNSU);
    if (status != QStringLiteral("00")) {
        MostraMensagem(status, MsgInformacao);
        return;
    }
    LAutoriza->show();
    Eautorizacao->show();
    Eautorizacao->setText(xNSU);
    {
        // The operator reads the number while the message is up: the message keeps clear of it.
        const MantemVisivel numero({LAutoriza, Eautorizacao});
        MostraMensagem(QStringLiteral("Autorizado"), MsgInformacao);
    }
    Limpa_Tela();
    colocaFornecedorDoLogin();
}

void TFAutorizacaoSP::JvXPButton14Click()
{
    close();
}

bool TFAutorizacaoSP::eventFilter(QObject *objeto, QEvent *evento)
{
    if (evento->type() == QEvent::KeyPress && ehEnter(evento)) {
        // Enter moves to the next control; on a button it presses it.
        if (auto *botao = qobject_cast<QPushButton *>(objeto)) {
            botao->click();
            return true;
        }
        focusNextChild();
        return true;
    }
    if (evento->type() == QEvent::FocusOut && saidaDoCampo(evento)) {
        if (objeto == EcodFor)
            EcodForExit();
        else if (objeto == Ecartao)
            EcartaoExit();
    }
    return JanelaModal::eventFilter(objeto, evento);
}
