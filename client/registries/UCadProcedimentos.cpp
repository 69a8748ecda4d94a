#include "client/registries/UCadProcedimentos.h"

#include "client/app/LoginState.h"
#include "client/app/Messages.h"
#include "client/app/Queries.h"
#include "client/dialogs/ErrorReport.h"
#include "client/registries/UClass_Procedimentos.h"
#include "client/registries/UConversaoJsonObject.h"
#include "client/serverlink/UCM.h"
#include "common/uFuncoes.h"
#include "ui_UCadPadrao.h"
#include "ui_UCadProcedimentos.h"
#include "wireformat/ServerError.h"

namespace {

const QString colLoja = QStringLiteral("LOJA");
const QString colCodigo = QStringLiteral("CD_PROCEDIMENTO");
const QString colNome = QStringLiteral("NM_PROCEDIMENTO");

QList<MemColumn> camposProcedimentos()
{
    return {
        {colLoja, FieldType::String, 6}, {colCodigo, FieldType::String, 8}, {colNome, FieldType::String, 99}};
}

} // namespace

TFCadProcedimentos::TFCadProcedimentos(QWidget *parent)
    : TFCadPadrao(camposProcedimentos(), parent), m_campos(std::make_unique<Ui::CamposProcedimentos>())
{
    setWindowTitle(QStringLiteral("Procedimentos"));
    ui()->RelativePanel1->setText(QStringLiteral(" Procedimentos"));
    auto *campos = new QWidget(this);
    m_campos->setupUi(campos);
    colocaCampos(campos);
    mapeia(m_campos->DbCodigo, colCodigo);
    mapeia(m_campos->ENome, colNome);
    defineEditorChave(m_campos->DbCodigo);
    dsCadDataChange();
}

TFCadProcedimentos::~TFCadProcedimentos() = default;

QString TFCadProcedimentos::sqlLista(const QString &loja, const QString &busca)
{
    QString sql = QStringLiteral("select * from CS_PROCEDIMENTOS where LOJA = ") + Aspas(loja);
    if (!busca.isEmpty())
        sql +=
            QStringLiteral(" and NM_PROCEDIMENTO like ") + Aspas(QLatin1Char('%') + busca + QLatin1Char('%'));
    return sql + QStringLiteral(" order by NM_PROCEDIMENTO");
}

QString TFCadProcedimentos::sqlMaiorCodigo(const QString &loja)
{
    return QStringLiteral("select max(CD_PROCEDIMENTO) as UCODIGO from CS_PROCEDIMENTOS where LOJA = ") +
           Aspas(loja);
}

QString TFCadProcedimentos::sqlExclui(const QString &loja, const QString &codigo)
{
    return QStringLiteral("delete from CS_PROCEDIMENTOS where LOJA = %1 and CD_PROCEDIMENTO = %2")
        .arg(Aspas(loja), Aspas(codigo));
}

QString TFCadProcedimentos::ProximoCodigo(const QVariant &maior)
{
    qint32 n = 0;
    if (!maior.isValid() || !InteiroDecimal(maior.toString(), n) || n < 0 || n >= 99999999)
        return QStringLiteral("00000001");
    return NumeroComZeros(8, 0, double(n) + 1);
}

void TFCadProcedimentos::FormShow()
{
    TFCadPadrao::FormShow();
    carregaAoMostrar(sqlLista(loginState().CodEmpresa, QString()));
}

void TFCadProcedimentos::edBuscarKeyPress()
{
    carrega(sqlLista(loginState().CodEmpresa, ui()->edBuscar->text()));
}

void TFCadProcedimentos::BIncluirClick()
{
    TFCadPadrao::BIncluirClick();
    m_tabelaCodigo = std::make_unique<DataSet>();
    DataSet *tabela = m_tabelaCodigo.get();
    defineTConsulta(tabela);
    ExecutaConsulta(sqlMaiorCodigo(loginState().CodEmpresa), *tabela);
    QVariant maior;
    try {
        maior = tabela->value(QStringLiteral("UCODIGO"));
    } catch (const std::exception &) {
        maior = QVariant();
    }
    defineCampo(colLoja, loginState().CodEmpresa);
    defineCampo(colCodigo, ProximoCodigo(maior));
    m_campos->ENome->setFocus();
}

void TFCadProcedimentos::bAlterarClick()
{
    TFCadPadrao::bAlterarClick();
    m_campos->ENome->setFocus();
}

void TFCadProcedimentos::bSalvarClick()
{
    confirmaEditores();
    if (Apara(m_campos->ENome->text()).isEmpty()) {
        MostraMensagem(QStringLiteral("Favor informar Nome."), MsgAlerta);
        m_campos->ENome->setFocus();
        return;
    }
    try {
        if (Apara(fdCad.asString(colCodigo)).isEmpty()) {
            MostraMensagem(QStringLiteral("Favor informar Código."), MsgAlerta);
            m_campos->DbCodigo->setFocus();
            return;
        }
        TCad_Proced oProced;
        oProced.setLoja(fdCad.asString(colLoja));
        oProced.setCd_Procedimento(fdCad.asString(colCodigo));
        oProced.setNm_Procedimento(fdCad.asString(colNome));
        const std::optional<QByteArray> json = TConvertObjeto::ObjetoParaJSON(oProced);
        if (!json)
            throw ServerError(QStringLiteral("O registro não pôde ser convertido."));
        TSMClient *proxy = SMClientDoModulo();
        const QString resposta = fdCad.state() == DataSet::State::Insert
                                     ? proxy->Salvar(JsonText::fromText(*json))
                                     : proxy->Atualizar(JsonText::fromText(*json));
        if (resposta.isEmpty()) {
            MostraMensagem(QStringLiteral("Ocorreu um erro : "), MsgAlerta);
            fdCad.cancel();
            return;
        }
        MostraMensagem(resposta, MsgInformacao);
        fdCad.post();
    } catch (const std::exception &erro) {
        showDefaultError(erro);
    }
}

void TFCadProcedimentos::bExcluirClick()
{
    if (m_campos->DbCodigo->text().isEmpty())
        return;
    excluiRegistro([this] { return sqlExclui(fdCad.asString(colLoja), fdCad.asString(colCodigo)); });
}

void TFCadProcedimentos::dsCadDataChange()
{
    TFCadPadrao::dsCadDataChange();
    const bool navegando = fdCad.state() == DataSet::State::Browse;
    ui()->BIncluir->setEnabled(navegando && TemAcesso(5));
    ui()->bAlterar->setEnabled(navegando && TemAcesso(5));
    // Delete comes back whenever the list is browsed again, as it is when the window opens: procedures have
    // no delete right of their own, and an edit must not take the button away until the window is reopened.
    ui()->bExcluir->setEnabled(navegando);
}
