#include "client/reports/uRelAutorizacoes.h"
#include "ui_UrelAncestral.h"
#include "ui_uRelAutorizacoes.h"

#include "client/app/LoginState.h"
#include "client/app/Messages.h"
#include "client/app/Queries.h"
#include "client/app/Services.h"
#include "client/reports/UConfiguraRDP.h"
#include "common/uFuncoes.h"
#include "wireformat/ServerError.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QStatusBar>

const QString TFrelAutorizacoes::secao = QStringLiteral("REL_AUTORIZACOES");
const QString TFrelAutorizacoes::titulo = QStringLiteral("Relatorio de Autorizacoes Quelmora");
const QString TFrelAutorizacoes::colunas =
    QStringLiteral("   DATA     HORA   CARTAO            Nº AUTO.  PROCEDIMENTO  PROFISSIONAL");

namespace {

bool dataCurta(const QString &texto, QDate &data)
{
    data = QDate::fromString(texto, QStringLiteral("dd/MM/yyyy"));
    return data.isValid();
}

} // namespace

TFrelAutorizacoes::TFrelAutorizacoes(QWidget *parent)
    : TFrelAncestral(parent), m_entradas(std::make_unique<Ui::EntradasRelAutorizacoes>())
{
    setObjectName(QStringLiteral("FrelAutorizacoes"));
    setWindowTitle(QStringLiteral("Relatorio de Autorizações por Período"));
    auto *entradas = new QWidget(ui()->Panel2);
    m_entradas->setupUi(entradas);
    colocaEntradas(entradas);
    resize(520, 200);
}

TFrelAutorizacoes::~TFrelAutorizacoes() = default;

void TFrelAutorizacoes::FormShow()
{
    if (Frdp)
        Frdp->LoadRel(secao, 96, QStringLiteral("S12cpp"));
    TFrelAncestral::FormShow();
    const QString hoje = shortDate(services().today());
    m_entradas->EdataI->setText(hoje);
    m_entradas->EdataF->setText(hoje);
    m_entradas->EdataI->setFocus();
}

void TFrelAutorizacoes::BconfigClick()
{
    if (Frdp)
        Frdp->Edita(secao);
    TFrelAncestral::BconfigClick();
}

namespace {

// The period's authorizations of the company, as both queries select them.
QString condicoesDoPeriodo(const QString &empresa, const QDate &inicio, const QDate &fim)
{
    return QStringLiteral("A.LOJA = %1 and A.DATA between %2 and %3 and A.STATUS <> '0' and A.STATUS <> 'C'")
        .arg(Aspas(empresa), Aspas(DataSQL(inicio)), Aspas(DataSQL(fim)));
}

// A holder's card is its franchise, code and issue (the first character of CARTAO); a dependent's its
// franchise, code and number.
QString chaveCartao(const QString &franquia, const QString &codigo, const QString &via, qint32 dependente)
{
    return dependente <= 0 ? QStringLiteral("T|%1|%2|%3").arg(franquia, codigo, via)
                           : QStringLiteral("D|%1|%2|%3").arg(franquia, codigo).arg(dependente);
}

} // namespace

QString TFrelAutorizacoes::sqlAutorizacoes(const QString &empresa, const QDate &inicio, const QDate &fim)
{
    return QStringLiteral("select A.DATA, A.HORA, A.AUTORIZACAO, A.C_FRANQUIA, A.CARTAO, A.C_CODIGO, "
                          "A.CD_PROCEDIMENTO, A.CD_DEPENDENTE, M.NM_MEDICO "
                          "from AUTORIZACOES A left outer join CS_MEDICOS M "
                          "on M.LOJA = A.LOJA and M.CD_MEDICO = A.CD_MEDICO "
                          "where ") +
           condicoesDoPeriodo(empresa, inicio, fim) + QStringLiteral(" order by A.DATA, A.HORA");
}

// One query for the whole period rather than one per card or per page: a month of a busy clinic has
// thousands of cards, and each query costs the operator a round trip to the network's server. The names of
// the period's cards are few next to its authorizations (one row per card), so the report holds them all.
QString TFrelAutorizacoes::sqlNomesDoPeriodo(const QString &empresa, const QDate &inicio, const QDate &fim)
{
    const QString condicoes = condicoesDoPeriodo(empresa, inicio, fim);
    return QStringLiteral("select A.C_FRANQUIA, A.C_CODIGO, substr(A.CARTAO, 1, 1) as C_VIA, "
                          "0 as CD_DEPENDENTE, U.NOME from AUTORIZACOES A join MC_CARTOES U "
                          "on U.C_FRANQUIA = A.C_FRANQUIA and U.C_CODIGO = A.C_CODIGO "
                          "and U.C_VIA = substr(A.CARTAO, 1, 1) where ") +
           condicoes +
           QStringLiteral(" and coalesce(A.CD_DEPENDENTE, 0) <= 0 "
                          "union select A.C_FRANQUIA, A.C_CODIGO, '' as C_VIA, A.CD_DEPENDENTE, D.NOME "
                          "from AUTORIZACOES A join DEPENDENTES D on D.CD_DEPENDENTE = A.CD_DEPENDENTE "
                          "and D.C_FRANQUIA = A.C_FRANQUIA and D.C_CODIGO = A.C_CODIGO where ") +
           condicoes + QStringLiteral(" and A.CD_DEPENDENTE > 0");
}

QString TFrelAutorizacoes::textoCartao(const QString &franquia, const QString &cartao, const QString &codigo,
                                       qint32 dependente)
{
    if (dependente <= 0)
        return loginState().PrefixoCartao + franquia + Copia(cartao, 1, 1) + codigo + Copia(cartao, 2, 1);
    return franquia + QLatin1Char('/') + codigo + QLatin1Char('-') + QString::number(dependente);
}

QString TFrelAutorizacoes::linhaCorpo(const QString &data, const QString &hora, const QString &cartao,
                                      const QString &autorizacao, const QString &procedimento,
                                      const QString &medico)
{
    const QChar b(QLatin1Char(' '));
    return PreencheDireita(data, 12, b) + PreencheDireita(hora, 7, b) + PreencheDireita(cartao, 18, b) +
           PreencheDireita(autorizacao, 10, b) + PreencheDireita(procedimento, 14, b) +
           PreencheDireita(medico, 20, b);
}

void TFrelAutorizacoes::carregaNomes(const QString &empresa, const QDate &inicio, const QDate &fim)
{
    ++m_consultasNome;
    ExecutaConsulta(sqlNomesDoPeriodo(empresa, inicio, fim), tTempB);
    // A failed query has been reported; the names print empty.
    if (!tTempB.isActive())
        return;
    const QString franquia = QStringLiteral("C_FRANQUIA");
    const QString codigo = QStringLiteral("C_CODIGO");
    const QString via = QStringLiteral("C_VIA");
    const QString dependente = QStringLiteral("CD_DEPENDENTE");
    const QString nome = QStringLiteral("NOME");
    m_nomes.reserve(tTempB.rowCount());
    for (; !tTempB.eof(); tTempB.next()) {
        const QString chave = chaveCartao(tTempB.asString(franquia), tTempB.asString(codigo),
                                          tTempB.asString(via), tTempB.asInteger(dependente));
        // The first row of a card, as its own lookup would have read.
        if (!m_nomes.contains(chave))
            m_nomes.insert(chave, tTempB.asString(nome));
    }
    tTempB.close();
}

// The card user's name of the current row; empty when the card has none.
QString TFrelAutorizacoes::nomeDoUsuario()
{
    return m_nomes.value(chaveCartao(tTempA.asString(QStringLiteral("C_FRANQUIA")),
                                     tTempA.asString(QStringLiteral("C_CODIGO")),
                                     Copia(tTempA.asString(QStringLiteral("CARTAO")), 1, 1),
                                     tTempA.asInteger(QStringLiteral("CD_DEPENDENTE"))));
}

void TFrelAutorizacoes::BokClick()
{
    QDate inicio;
    QDate fim;
    for (QLineEdit *e : {m_entradas->EdataI, m_entradas->EdataF}) {
        QDate &d = e == m_entradas->EdataI ? inicio : fim;
        if (!dataCurta(e->text(), d)) {
            MostraMensagem(QStringLiteral("'%1' não é uma data válida.").arg(e->displayText()), MsgErro);
            e->setFocus();
            return;
        }
    }
    if (!Frdp)
        return;
    botoes(false);
    try {
        Frdp->Configura(titulo,
                        QStringLiteral("Periodo: ") + m_entradas->EdataI->text() + QStringLiteral(" a ") +
                            m_entradas->EdataF->text(),
                        colunas, 96, QString());
    } catch (const std::exception &erro) {
        // The settings cannot be applied: nothing was opened; the window is ready again.
        MostraMensagem(errorMessage(erro), MsgErro);
        botoes(true);
        return;
    }
    TextPrinter &rdp = Frdp->RDP;
    rdp.Abrir();
    const QPointer<TFrelAutorizacoes> vivo(this);
    m_nomes.clear();
    m_consultasNome = 0;
    int contador = 0;
    QStringList titulosDados{QStringLiteral("DATA"),         QStringLiteral("HORA"),
                             QStringLiteral("CARTAO"),       QStringLiteral("Nº AUTO."),
                             QStringLiteral("PROCEDIMENTO"), QStringLiteral("PROFISSIONAL")};
    if (m_entradas->CheckBox1->isChecked())
        titulosDados << QStringLiteral("USUARIO");
    rdp.ColunasDados(titulosDados);
    try {
        ExecutaConsulta(sqlAutorizacoes(loginState().CodEmpresa, inicio, fim), tTempA);
        if (m_entradas->CheckBox1->isChecked() && tTempA.isActive() && !tTempA.eof())
            carregaNomes(loginState().CodEmpresa, inicio, fim);
        while (tTempA.isActive() && !tTempA.eof() && !AbortaImpressao) {
            const QString cartao = textoCartao(tTempA.asString(QStringLiteral("C_FRANQUIA")),
                                               tTempA.asString(QStringLiteral("CARTAO")),
                                               tTempA.asString(QStringLiteral("C_CODIGO")),
                                               tTempA.asInteger(QStringLiteral("CD_DEPENDENTE")));
            ui()->SB->showMessage(QStringLiteral("Data: ") + tTempA.asString(QStringLiteral("DATA")) +
                                  QStringLiteral(" Autorizacao: ") +
                                  tTempA.asString(QStringLiteral("AUTORIZACAO")));
            ImprimeTexto(LinhaAtual, 1,
                         linhaCorpo(tTempA.asString(QStringLiteral("DATA")),
                                    tTempA.asString(QStringLiteral("HORA")), cartao,
                                    tTempA.asString(QStringLiteral("AUTORIZACAO")),
                                    tTempA.asString(QStringLiteral("CD_PROCEDIMENTO")),
                                    tTempA.asString(QStringLiteral("NM_MEDICO"))));
            LinhaAtual += 1;
            // The row for a spreadsheet: the fields whole, not cut to their columns.
            QStringList dados{tTempA.asString(QStringLiteral("DATA")),
                              tTempA.asString(QStringLiteral("HORA")),
                              cartao,
                              tTempA.asString(QStringLiteral("AUTORIZACAO")),
                              tTempA.asString(QStringLiteral("CD_PROCEDIMENTO")),
                              tTempA.asString(QStringLiteral("NM_MEDICO"))};
            if (m_entradas->CheckBox1->isChecked()) {
                dados << nomeDoUsuario();
                ImprimeTexto(LinhaAtual, 13, QStringLiteral("USUARIO: ") + dados.last());
                LinhaAtual += 1;
            }
            rdp.Dados(dados);
            contador += 1;
            if (LinhaAtual > rdp.TamanhoQteLinhas - 3)
                rdp.Novapagina();
            tTempA.next();
            QApplication::processEvents();
            if (!vivo)
                return;
        }
    } catch (const std::exception &erro) {
        MostraMensagem(QStringLiteral("Houve um erro: ") + errorMessage(erro), MsgAlerta);
    }
    if (!vivo)
        return;
    LinhaAtual += 1;
    ImprimeTexto(LinhaAtual, 1, QStringLiteral("TOTAL DE AUTORIZACOES: ") + QString::number(contador));
    if (fechamentoPedido())
        rdp.Abandona();
    else
        rdp.Fechar();
    tTempA.close();
    botoes(true);
    concluiFechamentoPedido();
}
