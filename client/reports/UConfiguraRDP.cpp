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
    if (parentWidget())
        move(parentWidget()->geometry().center() - rect().center());
    FormShow();
}

void TFrdp::FormShow()
{
    setValues(m_job.fileValues());
}

ReportValues TFrdp::values() const
{
    ReportValues v;
    v.lin = m_ui->Elinhas->text();
    v.col = m_ui->Ecolunas->text();
    v.linIni = m_ui->ElinhaIni->text();
    v.colIni = m_ui->EcolunaIni->text();
    v.lpp = m_ui->Elpp->currentText();
    v.tf = m_ui->Efonte->currentText();
    v.acento = m_ui->Eacento->currentText();
    v.preview = m_ui->Epreview->currentText();
    v.rimalina = m_ui->Erimalina->currentText();
    v.zebrada = m_ui->Ezebrada->currentText();
    v.rodape = m_ui->Erodape->currentText();
    v.cabecalho = m_ui->Ecabecalho->currentText();
    v.grafico = m_ui->CBgrafico->isChecked();
    return v;
}

void TFrdp::setValues(const ReportValues &v)
{
    m_ui->Elinhas->setText(v.lin);
    m_ui->Ecolunas->setText(v.col);
    m_ui->ElinhaIni->setText(v.linIni);
    m_ui->EcolunaIni->setText(v.colIni);
    m_ui->Elpp->setCurrentText(v.lpp);
    m_ui->Efonte->setCurrentText(v.tf);
    m_ui->Eacento->setCurrentText(v.acento);
    m_ui->Epreview->setCurrentText(v.preview);
    m_ui->Erimalina->setCurrentText(v.rimalina);
    m_ui->Ezebrada->setCurrentText(v.zebrada);
    m_ui->Erodape->setCurrentText(v.rodape);
    m_ui->Ecabecalho->setCurrentText(v.cabecalho);
    m_ui->CBgrafico->setChecked(v.grafico);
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
