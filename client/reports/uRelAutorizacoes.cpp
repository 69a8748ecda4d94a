/*
 * Prints the logged-in company's authorizations between two dates, one line each, plus an optional
 * line with the card user's name. BokClick checks both dates and applies the section's settings
 * with Configura. It then opens the job's TextPrinter and walks tTempA, writing each line at the
 * job's current line, adding the same fields as a data row and turning the page near its end.
 * Names come from one query loaded into m_names before the walk and are looked up per row by a key
 * built the same way from either query. An abort or a close request takes effect between rows.
 */
#include "client/reports/uRelAutorizacoes.h"
#include "ui_UrelAncestral.h"
#include "ui_uRelAutorizacoes.h"

#include "client/app/LoginState.h"
#include "client/app/Messages.h"
#include "client/app/Queries.h"
#include "client/app/Services.h"
#include "client/reports/ReportJob.h"
#include "client/reports/UConfiguraRDP.h"
#include "common/uFuncoes.h"
#include "wireformat/ServerError.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QStatusBar>

const QString TFrelAutorizacoes::kSection = QStringLiteral("REL_AUTORIZACOES");
const QString TFrelAutorizacoes::kTitle = QStringLiteral("Relatorio de Autorizacoes Quelmora");
const QString TFrelAutorizacoes::kColumnTitles =
    QStringLiteral("   DATA     HORA   CARTAO            Nº AUTO.  PROCEDIMENTO  PROFISSIONAL");

namespace {

bool shortDateValue(const QString &text, QDate &date)
{
    // Only the exact dd/MM/yyyy form is accepted. A single-digit day or month, or a day the month
    // does not have, gives an invalid date and a false return.
    date = QDate::fromString(text, QStringLiteral("dd/MM/yyyy"));
    return date.isValid();
}

} // namespace

TFrelAutorizacoes::TFrelAutorizacoes(QWidget *parent)
    : TFrelAncestral(parent), m_inputs(std::make_unique<Ui::EntradasRelAutorizacoes>())
{
    setObjectName(QStringLiteral("FrelAutorizacoes"));
    setWindowTitle(QStringLiteral("Relatorio de Autorizações por Período"));
    auto *inputs = new QWidget(ui()->Panel2);
    m_inputs->setupUi(inputs);
    placeInputs(inputs);
    resize(520, 200);
}

TFrelAutorizacoes::~TFrelAutorizacoes() = default;

void TFrelAutorizacoes::FormShow()
{
    if (ReportJob *job = reportJob())
        job->LoadRel(kSection, 96, QStringLiteral("S12cpp"));
    TFrelAncestral::FormShow();
    // Both dates start at today, so pressing Ok at once reports the current day.
    const QString today = shortDate(services().today());
    m_inputs->EdataI->setText(today);
    m_inputs->EdataF->setText(today);
    m_inputs->EdataI->setFocus();
}

void TFrelAutorizacoes::BconfigClick()
{
    if (ReportJob *job = reportJob()) {
        // Over the main window, as the program's settings window.
        TFrdp settingsWindow(*job, window());
        settingsWindow.Edita(kSection);
    }
    TFrelAncestral::BconfigClick();
}

namespace {

// The period's authorizations of the company, as both queries select them.
QString periodConditions(const QString &company, const QDate &from, const QDate &to)
{
    // Statuses '0' and 'C' are left out, between makes both dates inclusive, and the company is
    // quoted with Aspas.
    return QStringLiteral("A.LOJA = %1 and A.DATA between %2 and %3 and A.STATUS <> '0' and A.STATUS <> 'C'")
        .arg(Aspas(company), Aspas(DataSQL(from)), Aspas(DataSQL(to)));
}

// A holder's card is its franchise, code and issue (the first character of CARTAO); a dependent's its
// franchise, code and number.
QString cardKey(const QString &franchise, const QString &code, const QString &issue, qint32 dependent)
{
    // The T and D prefixes keep a holder's key apart from a dependent's even when the other parts
    // match. A zero or negative dependent counts as the holder, as the names query's coalesce
    // does.
    return dependent <= 0 ? QStringLiteral("T|%1|%2|%3").arg(franchise, code, issue)
                          : QStringLiteral("D|%1|%2|%3").arg(franchise, code).arg(dependent);
}

} // namespace

QString TFrelAutorizacoes::sqlAuthorizations(const QString &company, const QDate &from, const QDate &to)
{
    return QStringLiteral("select A.DATA, A.HORA, A.AUTORIZACAO, A.C_FRANQUIA, A.CARTAO, A.C_CODIGO, "
                          "A.CD_PROCEDIMENTO, A.CD_DEPENDENTE, M.NM_MEDICO "
                          "from AUTORIZACOES A left outer join CS_MEDICOS M "
                          "on M.LOJA = A.LOJA and M.CD_MEDICO = A.CD_MEDICO "
                          "where ") +
           periodConditions(company, from, to) + QStringLiteral(" order by A.DATA, A.HORA");
}

// One query for the whole period rather than one per card or per page: a month of a busy clinic has
// thousands of cards, and each query costs the operator a round trip to the network's server. The names of
// the period's cards are few next to its authorizations (one row per card), so the report holds them all.
QString TFrelAutorizacoes::sqlPeriodNames(const QString &company, const QDate &from, const QDate &to)
{
    const QString conditions = periodConditions(company, from, to);
    // Holders are joined on the card's issue character and get dependent 0; dependents get an
    // empty issue. Both halves of the union give their columns in the same order, so loadNames
    // reads either kind by the same names.
    return QStringLiteral("select A.C_FRANQUIA, A.C_CODIGO, substr(A.CARTAO, 1, 1) as C_VIA, "
                          "0 as CD_DEPENDENTE, U.NOME from AUTORIZACOES A join MC_CARTOES U "
                          "on U.C_FRANQUIA = A.C_FRANQUIA and U.C_CODIGO = A.C_CODIGO "
                          "and U.C_VIA = substr(A.CARTAO, 1, 1) where ") +
           conditions +
           QStringLiteral(" and coalesce(A.CD_DEPENDENTE, 0) <= 0 "
                          "union select A.C_FRANQUIA, A.C_CODIGO, '' as C_VIA, A.CD_DEPENDENTE, D.NOME "
                          "from AUTORIZACOES A join DEPENDENTES D on D.CD_DEPENDENTE = A.CD_DEPENDENTE "
                          "and D.C_FRANQUIA = A.C_FRANQUIA and D.C_CODIGO = A.C_CODIGO where ") +
           conditions + QStringLiteral(" and A.CD_DEPENDENTE > 0");
}

QString TFrelAutorizacoes::cardText(const QString &franchise, const QString &card, const QString &code,
                                    qint32 dependent)
{
    if (dependent <= 0)
        return loginState().PrefixoCartao + franchise + Copia(card, 1, 1) + code + Copia(card, 2, 1);
    return franchise + QLatin1Char('/') + code + QLatin1Char('-') + QString::number(dependent);
}

QString TFrelAutorizacoes::bodyLine(const QString &date, const QString &time, const QString &card,
                                    const QString &authorization, const QString &procedure,
                                    const QString &professional)
{
    const QChar b(QLatin1Char(' '));
    // Each field takes a fixed width so the columns line up: 12 + 7 + 18 + 10 + 14 + 20 = 81
    // characters.
    return PreencheDireita(date, 12, b) + PreencheDireita(time, 7, b) + PreencheDireita(card, 18, b) +
           PreencheDireita(authorization, 10, b) + PreencheDireita(procedure, 14, b) +
           PreencheDireita(professional, 20, b);
}

void TFrelAutorizacoes::loadNames(const QString &company, const QDate &from, const QDate &to)
{
    ++m_nameQueries;
    ExecutaConsulta(sqlPeriodNames(company, from, to), tTempB);
    // A failed query has been reported; the names print empty.
    if (!tTempB.isActive())
        return;
    const QString franchise = QStringLiteral("C_FRANQUIA");
    const QString code = QStringLiteral("C_CODIGO");
    const QString issue = QStringLiteral("C_VIA");
    const QString dependent = QStringLiteral("CD_DEPENDENTE");
    const QString name = QStringLiteral("NOME");
    m_names.reserve(tTempB.rowCount());
    for (; !tTempB.eof(); tTempB.next()) {
        const QString key = cardKey(tTempB.asString(franchise), tTempB.asString(code), tTempB.asString(issue),
                                    tTempB.asInteger(dependent));
        // The first row of a card, as its own lookup would have read.
        if (!m_names.contains(key))
            m_names.insert(key, tTempB.asString(name));
    }
    // The query is closed once the names are held in m_names; tTempB is not needed during the
    // walk.
    tTempB.close();
}

// The card user's name of the current row; empty when the card has none.
QString TFrelAutorizacoes::userName()
{
    // The key is built from tTempA's fields exactly as loadNames built it from the names query,
    // with the issue taken as CARTAO's first character.
    return m_names.value(cardKey(tTempA.asString(QStringLiteral("C_FRANQUIA")),
                                 tTempA.asString(QStringLiteral("C_CODIGO")),
                                 Copia(tTempA.asString(QStringLiteral("CARTAO")), 1, 1),
                                 tTempA.asInteger(QStringLiteral("CD_DEPENDENTE"))));
}

void TFrelAutorizacoes::BokClick()
{
    QDate from;
    QDate to;
    // Both fields are checked before anything runs; the first invalid one gets the message and the
    // focus.
    for (QLineEdit *e : {m_inputs->EdataI, m_inputs->EdataF}) {
        QDate &d = e == m_inputs->EdataI ? from : to;
        if (!shortDateValue(e->text(), d)) {
            MostraMensagem(QStringLiteral("'%1' não é uma data válida.").arg(e->displayText()), MsgErro);
            e->setFocus();
            return;
        }
    }
    ReportJob *job = reportJob();
    if (!job)
        return;
    // From here the window is in printing mode. Every exit below either resets it with
    // botoes(true) or returns because the window is gone.
    botoes(false);
    try {
        job->Configura(kTitle,
                       QStringLiteral("Periodo: ") + m_inputs->EdataI->text() + QStringLiteral(" a ") +
                           m_inputs->EdataF->text(),
                       kColumnTitles, 96, QString());
    } catch (const std::exception &error) {
        // The settings cannot be applied: nothing was opened; the window is ready again.
        MostraMensagem(errorMessage(error), MsgErro);
        botoes(true);
        return;
    }
    TextPrinter &rdp = job->RDP();
    rdp.Abrir();
    // processEvents below can let the window be destroyed. The QPointer becomes null then, and the
    // code returns without touching members.
    const QPointer<TFrelAutorizacoes> alive(this);
    m_names.clear();
    m_nameQueries = 0;
    int count = 0;
    QStringList dataTitles{QStringLiteral("DATA"),         QStringLiteral("HORA"),
                           QStringLiteral("CARTAO"),       QStringLiteral("Nº AUTO."),
                           QStringLiteral("PROCEDIMENTO"), QStringLiteral("PROFISSIONAL")};
    // The spreadsheet gets a seventh column only when user names are asked for, matching the extra
    // field added to each row.
    if (m_inputs->CheckBox1->isChecked())
        dataTitles << QStringLiteral("USUARIO");
    rdp.setDataColumns(dataTitles);
    try {
        ExecutaConsulta(sqlAuthorizations(loginState().CodEmpresa, from, to), tTempA);
        // Names are loaded only when the period has rows, which saves the second query for an
        // empty period.
        if (m_inputs->CheckBox1->isChecked() && tTempA.isActive() && !tTempA.eof())
            loadNames(loginState().CodEmpresa, from, to);
        // The abort flag is read once per row, so an abort or a close request takes effect after
        // the current row finishes.
        while (tTempA.isActive() && !tTempA.eof() && !job->AbortaImpressao()) {
            const QString card = cardText(tTempA.asString(QStringLiteral("C_FRANQUIA")),
                                          tTempA.asString(QStringLiteral("CARTAO")),
                                          tTempA.asString(QStringLiteral("C_CODIGO")),
                                          tTempA.asInteger(QStringLiteral("CD_DEPENDENTE")));
            ui()->SB->showMessage(QStringLiteral("Data: ") + tTempA.asString(QStringLiteral("DATA")) +
                                  QStringLiteral(" Autorizacao: ") +
                                  tTempA.asString(QStringLiteral("AUTORIZACAO")));
            job->ImprimeTexto(job->LinhaAtual(), 1,
                              bodyLine(tTempA.asString(QStringLiteral("DATA")),
                                       tTempA.asString(QStringLiteral("HORA")), card,
                                       tTempA.asString(QStringLiteral("AUTORIZACAO")),
                                       tTempA.asString(QStringLiteral("CD_PROCEDIMENTO")),
                                       tTempA.asString(QStringLiteral("NM_MEDICO"))));
            job->advanceLine();
            // The row for a spreadsheet: the fields whole, not cut to their columns.
            QStringList row{tTempA.asString(QStringLiteral("DATA")),
                            tTempA.asString(QStringLiteral("HORA")),
                            card,
                            tTempA.asString(QStringLiteral("AUTORIZACAO")),
                            tTempA.asString(QStringLiteral("CD_PROCEDIMENTO")),
                            tTempA.asString(QStringLiteral("NM_MEDICO"))};
            if (m_inputs->CheckBox1->isChecked()) {
                row << userName();
                // The name line starts at column 13, past the 12-character date field.
                job->ImprimeTexto(job->LinhaAtual(), 13, QStringLiteral("USUARIO: ") + row.last());
                job->advanceLine();
            }
            rdp.addDataRow(row);
            count += 1;
            if (job->LinhaAtual() > rdp.TamanhoQteLinhas - 3)
                rdp.Novapagina();
            tTempA.next();
            QApplication::processEvents();
            if (!alive)
                return;
        }
    } catch (const std::exception &error) {
        // A query or printing error ends the walk, but the total and closing below still run with
        // the rows printed so far.
        MostraMensagem(QStringLiteral("Houve um erro: ") + errorMessage(error), MsgAlerta);
    }
    if (!alive)
        return;
    job->advanceLine();
    job->ImprimeTexto(job->LinhaAtual(), 1,
                      QStringLiteral("TOTAL DE AUTORIZACOES: ") + QString::number(count));
    // discard skips the output entirely, so no preview or print happens for a window that is
    // closing.
    if (closeRequested())
        rdp.discard();
    else
        rdp.Fechar();
    tTempA.close();
    botoes(true);
    // Called last, after botoes(true) has cleared m_printing, so closeEvent does not ignore the
    // queued close.
    finishRequestedClose();
}
