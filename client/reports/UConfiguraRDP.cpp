/*
 * Edits one report section's layout settings through the form's line edits, combo boxes and check
 * box. Edita selects the section on the job and runs the dialog modally. Showing it loads the
 * section's values from the file into the controls, and Ok writes them back with
 * writeReportValues. After exec returns, the controls' values go to the job whichever button
 * closed the window.
 */
#include "client/reports/UConfiguraRDP.h"
#include "ui_UConfiguraRDP.h"

#include "client/app/Messages.h"
#include "client/reports/ReportJob.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

TFrdp::TFrdp(ReportJob &job, QWidget *parent)
    : QDialog(parent), m_job(job), m_ui(std::make_unique<Ui::TFrdp>())
{
    m_ui->setupUi(this);
    // The system's name of the window (the form's root would shadow it in setupUi).
    setObjectName(QStringLiteral("Frdp"));
    connect(m_ui->Bok, &QPushButton::clicked, this, &TFrdp::BokClick);
    connect(m_ui->Bcancelar, &QPushButton::clicked, this, &TFrdp::BcancelarClick);
}

TFrdp::~TFrdp() = default;

void TFrdp::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Each time it is shown, the dialog is centred over its parent's geometry; without a parent it
    // is not moved.
    if (parentWidget())
        move(parentWidget()->geometry().center() - rect().center());
    FormShow();
}

void TFrdp::FormShow()
{
    // The controls are reloaded from the file on every show, so unsaved edits from an earlier
    // showing are replaced.
    setValues(m_job.fileValues());
}

ReportValues TFrdp::values() const
{
    ReportValues v;
    v.lines = m_ui->Elinhas->text();
    v.columns = m_ui->Ecolunas->text();
    v.firstLine = m_ui->ElinhaIni->text();
    v.firstColumn = m_ui->EcolunaIni->text();
    v.lpp = m_ui->Elpp->currentText();
    v.pitch = m_ui->Efonte->currentText();
    v.accents = m_ui->Eacento->currentText();
    v.preview = m_ui->Epreview->currentText();
    v.sideStrips = m_ui->Erimalina->currentText();
    v.zebra = m_ui->Ezebrada->currentText();
    v.footer = m_ui->Erodape->currentText();
    v.header = m_ui->Ecabecalho->currentText();
    v.graphic = m_ui->CBgrafico->isChecked();
    return v;
}

void TFrdp::setValues(const ReportValues &v)
{
    m_ui->Elinhas->setText(v.lines);
    m_ui->Ecolunas->setText(v.columns);
    m_ui->ElinhaIni->setText(v.firstLine);
    m_ui->EcolunaIni->setText(v.firstColumn);
    m_ui->Elpp->setCurrentText(v.lpp);
    m_ui->Efonte->setCurrentText(v.pitch);
    m_ui->Eacento->setCurrentText(v.accents);
    m_ui->Epreview->setCurrentText(v.preview);
    m_ui->Erimalina->setCurrentText(v.sideStrips);
    m_ui->Ezebrada->setCurrentText(v.zebra);
    m_ui->Erodape->setCurrentText(v.footer);
    m_ui->Ecabecalho->setCurrentText(v.header);
    m_ui->CBgrafico->setChecked(v.graphic);
}

void TFrdp::Edita(const QString &NomedaSecao)
{
    m_job.setSection(NomedaSecao);
    exec();
    // Typed values stay in force after "&Cancelar" too, until the next load replaces them.
    m_job.setValues(values());
}

void TFrdp::BokClick()
{
    QString error;
    try {
        // Both ways of failing keep the dialog open: a false return with its error text, or a
        // thrown SettingsError. accept runs only after a successful write.
        if (!writeReportValues(m_job.settingsFile(), m_job.SecaoAtual(), values(), error)) {
            MostraMensagem(QStringLiteral("Não foi possível gravar as configurações: ") + error, MsgErro);
            return;
        }
    } catch (const SettingsError &e) {
        MostraMensagem(QString::fromStdString(e.what()), MsgErro);
        return;
    }
    accept();
}

void TFrdp::BcancelarClick()
{
    reject();
}
