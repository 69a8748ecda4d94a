/*
 * Keeps the single print setup of the run and backs the dialog that edits it. The dialog starts
 * from that setup, shows which output mode the selected printer gets, and returns its choice as a
 * PrintSetup.
 */
#include "client/reports/ConfiguracaoImpressao.h"
#include "ui_ConfiguracaoImpressao.h"

#include "client/reports/TextMode.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

PrintSetup &printSetup()
{
    // A function-local static, so every caller gets the same object, created on first use.
    static PrintSetup setup;
    return setup;
}

QPageSize paperSize(const QString &paper)
{
    if (paper == u"Carta")
        return QPageSize(QPageSize::Letter);
    if (paper == u"Ofício")
        return QPageSize(QPageSize::Legal);
    return QPageSize(QPageSize::A4);
}

TFConfiguracaoImpressao::TFConfiguracaoImpressao(const QStringList &printers, const QString &fallback,
                                                 PrinterModel jobModel, QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TFConfiguracaoImpressao>()), m_jobModel(jobModel)
{
    m_ui->setupUi(this);
    m_ui->Eimpressora->addItems(printers);
    const PrintSetup &current = printSetup();
    if (printers.contains(current.printer))
        m_ui->Eimpressora->setCurrentText(current.printer);
    else if (printers.contains(fallback))
        m_ui->Eimpressora->setCurrentText(fallback);
    m_ui->Epapel->setCurrentText(current.paper);
    m_ui->Ecopias->setValue(current.copies);
    // This is connected after the list is filled and selected, so those changes call nothing; the
    // explicit call below sets the mode label for the starting printer.
    connect(m_ui->Eimpressora, &QComboBox::currentIndexChanged, this,
            &TFConfiguracaoImpressao::EimpressoraChange);
    connect(m_ui->Bok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->Bcancelar, &QPushButton::clicked, this, &QDialog::reject);
    EimpressoraChange();
}

TFConfiguracaoImpressao::~TFConfiguracaoImpressao() = default;

QString TFConfiguracaoImpressao::printer() const
{
    return m_ui->Eimpressora->currentText();
}

PrinterModel TFConfiguracaoImpressao::model() const
{
    // A printer whose name maps to no model takes the job's model.
    return modelForName(m_ui->Eimpressora->currentText()).value_or(m_jobModel);
}

PrintSetup TFConfiguracaoImpressao::choice() const
{
    return {printer(), m_ui->Epapel->currentText(), m_ui->Ecopias->value()};
}

void TFConfiguracaoImpressao::EimpressoraChange()
{
    switch (model()) {
    case PrinterModel::Grafico:
        m_ui->Lmodo->setText(QStringLiteral("Gráfico (driver da impressora)"));
        break;
    case PrinterModel::HP:
        m_ui->Lmodo->setText(QStringLiteral("Texto, códigos PCL"));
        break;
    // Any model other than Grafico and HP reads as Epson text.
    default:
        m_ui->Lmodo->setText(QStringLiteral("Texto, códigos Epson"));
        break;
    }
}
