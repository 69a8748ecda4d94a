#include "client/registries/UCadProfissionais.h"

#include "client/app/LoginState.h"
#include "client/app/Messages.h"
#include "client/app/Queries.h"
#include "client/app/Services.h"
#include "client/registries/DoctorsFile.h"
#include "client/registries/UConversaoJsonObject.h"
#include "client/registries/uClass_Profissionais.h"
#include "client/serverlink/UCM.h"
#include "common/platform/Locations.h"
#include "common/uFuncoes.h"
#include "ui_UCadPadrao.h"
#include "ui_UCadProfissionais.h"
#include "wireformat/ServerError.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpressionValidator>

#include <limits>

namespace {

const QString colLoja = QStringLiteral("LOJA");
const QString colCodigo = QStringLiteral("CD_MEDICO");
const QString colNome = QStringLiteral("NM_MEDICO");
const QString colCrm = QStringLiteral("CRM");

QList<MemColumn> camposProfissionais()
{
    return {{colCodigo, FieldType::Integer, 0},
            {colCrm, FieldType::String, 20},
            {colNome, FieldType::String, 70},
            {colLoja, FieldType::String, 20}};
}

} // namespace

TFCadProfissionais::TFCadProfissionais(QWidget *parent)
    : TFCadPadrao(camposProfissionais(), parent), m_campos(std::make_unique<Ui::CamposProfissionais>())
{
    setWindowTitle(QStringLiteral("Profissionais"));
    ui()->RelativePanel1->setText(QStringLiteral(" Profissionais"));
    auto *campos = new QWidget(this);
    m_campos->setupUi(campos);
    colocaCampos(campos);
    // Digits only, and nine of them always fit the 32-bit code: what shows is what is saved.
    m_campos->DbCodigo->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,9}")), m_campos->DbCodigo));
    mapeia(m_campos->DbCodigo, colCodigo);
    mapeia(m_campos->ENome, colNome);
    mapeia(m_campos->DBEdit4, colCrm);
    defineEditorChave(m_campos->DbCodigo);
    ui()->JvToolBar1->setToolTip(QStringLiteral("Duplo clique: importar %1").arg(ArquivoImportacao()));
    dsCadDataChange();
}

TFCadProfissionais::~TFCadProfissionais() = default;

QString TFCadProfissionais::ArquivoImportacao()
{
    return platform::doctorsImportFile();
}

QString TFCadProfissionais::sqlLista(const QString &loja, const QString &busca)
{
    QString sql = QStringLiteral("select * from CS_MEDICOS where LOJA = ") + Aspas(loja);
    if (!busca.isEmpty())
        sql += QStringLiteral(" and NM_MEDICO like ") + Aspas(QLatin1Char('%') + busca + QLatin1Char('%'));
    return sql + QStringLiteral(" order by NM_MEDICO");
}

QString TFCadProfissionais::sqlMaiorCodigo(const QString &loja)
{
    return QStringLiteral("select max(CD_MEDICO) as UCODIGO from CS_MEDICOS where LOJA = ") + Aspas(loja);
}

QString TFCadProfissionais::sqlExiste(const QString &loja, qint32 codigo)
{
    return QStringLiteral("select count(*) as N from CS_MEDICOS where LOJA = %1 and CD_MEDICO = %2")
        .arg(Aspas(loja))
        .arg(codigo);
}

QString TFCadProfissionais::sqlExclui(const QString &loja, qint32 codigo)
{
    return QStringLiteral("delete from CS_MEDICOS where LOJA = %1 and CD_MEDICO = %2")
        .arg(Aspas(loja))
        .arg(codigo);
}

void TFCadProfissionais::FormShow()
{
    TFCadPadrao::FormShow();
    carregaAoMostrar(sqlLista(loginState().CodEmpresa, QString()));
}

void TFCadProfissionais::edBuscarKeyPress()
{
    carrega(sqlLista(loginState().CodEmpresa, ui()->edBuscar->text()));
}

void TFCadProfissionais::BIncluirClick()
{
    TFCadPadrao::BIncluirClick();
    m_tabelaCodigo = std::make_unique<DataSet>();
    DataSet *tabela = m_tabelaCodigo.get();
    defineTConsulta(tabela);
    ExecutaConsulta(sqlMaiorCodigo(loginState().CodEmpresa), *tabela);
    QVariant codigo = 1;
    try {
        const qint64 proximo = qint64(tabela->asInteger(QStringLiteral("UCODIGO"))) + 1;
        // Past the last 32-bit code the operator types one.
        codigo = proximo <= std::numeric_limits<qint32>::max() ? QVariant(qint32(proximo)) : QVariant();
    } catch (const std::exception &) {
        codigo = 1;
    }
    defineCampo(colLoja, loginState().CodEmpresa);
    defineCampo(colCodigo, codigo);
    m_campos->ENome->setFocus();
}

void TFCadProfissionais::bAlterarClick()
{
    TFCadPadrao::bAlterarClick();
    m_campos->ENome->setFocus();
}

namespace {

// Sends a professional: a new one through Salvar, so a code another operator took meanwhile is refused, not
// overwritten; an existing one through Atualizar. The server's reply; throws on a refusal.
QString enviaProfissional(const TCad_Profiss &registro, bool novo)
{
    const std::optional<QByteArray> json = TConvertObjeto::ObjetoParaJSON(registro);
    if (!json)
        throw ServerError(QStringLiteral("O registro não pôde ser convertido."));
    TSMClient *proxy = SMClientDoModulo();
    return novo ? proxy->Salvar(JsonText::fromText(*json)) : proxy->Atualizar(JsonText::fromText(*json));
}

} // namespace

TFCadProfissionais::Resultado TFCadProfissionais::salva(const QString &nome, QString &resposta)
{
    if (Apara(nome).isEmpty())
        return Resultado::SemNome;
    try {
        if (fdCad.isNull(colCodigo))
            return Resultado::SemCodigo;
        TCad_Profiss oMedicos;
        oMedicos.setLoja(fdCad.asString(colLoja));
        oMedicos.setCd_Medico(fdCad.asInteger(colCodigo));
        oMedicos.setNm_Medico(fdCad.asString(colNome));
        oMedicos.setCRM(fdCad.asString(colCrm));
        resposta = enviaProfissional(oMedicos, fdCad.state() == DataSet::State::Insert);
        if (resposta.isEmpty()) {
            fdCad.cancel();
            return Resultado::RespostaVazia;
        }
        fdCad.post();
        return Resultado::Salvo;
    } catch (const std::exception &erro) {
        resposta = errorMessage(erro);
        return Resultado::Erro;
    }
}

void TFCadProfissionais::bSalvarClick()
{
    confirmaEditores();
    QString resposta;
    switch (salva(m_campos->ENome->text(), resposta)) {
    case Resultado::Salvo:
        MostraMensagem(resposta, MsgInformacao);
        break;
    case Resultado::SemNome:
        MostraMensagem(QStringLiteral("Favor informar Nome."), MsgAlerta);
        m_campos->ENome->setFocus();
        break;
    case Resultado::SemCodigo:
        MostraMensagem(QStringLiteral("Favor informar Código."), MsgAlerta);
        m_campos->DbCodigo->setFocus();
        break;
    case Resultado::RespostaVazia:
        MostraMensagem(QStringLiteral("Ocorreu um erro : "), MsgAlerta);
        break;
    case Resultado::Erro:
        MostraMensagem(QStringLiteral("Ocorreu um erro ") + resposta, MsgInformacao);
        break;
    }
}

void TFCadProfissionais::bExcluirClick()
{
    if (m_campos->DbCodigo->text().isEmpty())
        return;
    excluiRegistro([this] { return sqlExclui(fdCad.asString(colLoja), fdCad.asInteger(colCodigo)); });
}

void TFCadProfissionais::dsCadDataChange()
{
    TFCadPadrao::dsCadDataChange();
    const bool navegando = fdCad.state() == DataSet::State::Browse;
    ui()->BIncluir->setEnabled(navegando && TemAcesso(4));
    ui()->bAlterar->setEnabled(navegando && TemAcesso(4));
    ui()->bExcluir->setEnabled(navegando && TemAcesso(99));
}

// The file: the default one, or one chosen through "Escolher arquivo..." (then asked again). Empty: not
// confirmed.
QString TFCadProfissionais::confirmaArquivo()
{
    QString caminho = ArquivoImportacao();
    for (;;) {
        switch (services().ask(QStringLiteral("Confirma Importar %1 ?").arg(caminho),
                               QStringLiteral("Escolher arquivo..."))) {
        case Services::Answer::No:
            return {};
        case Services::Answer::Yes:
            return caminho;
        case Services::Answer::Other:
            break;
        }
        const QString escolhido = QFileDialog::getOpenFileName(
            this, QStringLiteral("Escolher arquivo de profissionais"), QFileInfo(caminho).absolutePath(),
            QStringLiteral("Arquivos CSV (*.csv *.CSV);;Todos os arquivos (*)"));
        if (!escolhido.isEmpty())
            caminho = QDir::toNativeSeparators(escolhido);
    }
}

// Each line goes on its own: a new code through Salvar, a code the company has through Atualizar (a line
// never reaches another company's row: the company is the login's). A refused line shows its own message and
// leaves the others as they are; the end shows the counts and the list is read again.
void TFCadProfissionais::JvToolBar1DblClick()
{
    // The import adds professionals: the same right as Incluir, and never over a row being edited.
    if (!TemAcesso(4) || fdCad.state() != DataSet::State::Browse)
        return;
    const QString caminho = confirmaArquivo();
    if (caminho.isEmpty())
        return;
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly)) {
        MostraMensagem(QStringLiteral("Erro de entrada/saída em %1: %2").arg(caminho, arquivo.errorString()),
                       MsgErro);
        return;
    }
    const QStringList linhas = fileLines(decodeTextFile(arquivo.readAll()));
    arquivo.close();
    const QString loja = loginState().CodEmpresa;
    int incluidos = 0;
    int atualizados = 0;
    QStringList recusadas;
    for (int i = 0; i < linhas.size(); ++i) {
        const QString &linha = linhas.at(i);
        const int numero = i + 1;
        setWindowTitle(QStringLiteral("%1 - %2").arg(numero).arg(linha));
        // Refused until it is saved.
        recusadas.append(QString::number(numero));
        const DoctorLine campos = splitDoctorLine(linha);
        qint32 codigo = 0;
        if (!InteiroDecimal(campos.codigo, codigo)) {
            MostraMensagem(QStringLiteral("Linha %1: código inválido; linha não importada.").arg(numero),
                           MsgAlerta);
            continue;
        }
        if (Apara(campos.nome).isEmpty()) {
            MostraMensagem(QStringLiteral("Favor informar Nome."), MsgAlerta);
            continue;
        }
        DataSet existe;
        ExecutaConsulta(sqlExiste(loja, codigo), existe);
        bool novo = true;
        try {
            novo = existe.asInteger(QStringLiteral("N")) == 0;
        } catch (const std::exception &) {
            // The query's failure has been shown; the line is not sent unchecked.
            continue;
        }
        TCad_Profiss registro;
        registro.setLoja(loja);
        registro.setCd_Medico(codigo);
        registro.setNm_Medico(campos.nome);
        registro.setCRM(campos.crm);
        try {
            if (enviaProfissional(registro, novo).isEmpty()) {
                MostraMensagem(QStringLiteral("Ocorreu um erro : "), MsgAlerta);
                continue;
            }
        } catch (const std::exception &erro) {
            MostraMensagem(QStringLiteral("Ocorreu um erro ") + errorMessage(erro), MsgInformacao);
            continue;
        }
        recusadas.removeLast();
        ++(novo ? incluidos : atualizados);
    }
    edBuscarKeyPress();
    QString contagem = QStringLiteral("OK\nIncluídos: %1; atualizados: %2; recusados: %3")
                           .arg(incluidos)
                           .arg(atualizados)
                           .arg(recusadas.size());
    if (!recusadas.isEmpty())
        contagem += (recusadas.size() == 1 ? QStringLiteral(" (linha ") : QStringLiteral(" (linhas ")) +
                    recusadas.join(QStringLiteral(", ")) + QLatin1Char(')');
    MostraMensagem(contagem + QLatin1Char('.'), MsgInformacao);
}
