#pragma once

#include "client/reports/TextPage.h"

#include <QDialog>
#include <QPageSize>
#include <QString>
#include <QStringList>
#include <memory>

namespace Ui {
class TFConfiguracaoImpressao;
}

// The print setup of the run: the printer (empty: the system's default), the paper of the graphic mode and
// the number of copies. Chosen in "Configuração de Impressão", kept until the program ends.
struct PrintSetup
{
    QString printer;
    QString paper = QStringLiteral("A4");
    int copies = 1;
};
PrintSetup &printSetup();
// The page size of a paper as the print setup names it; A4 for any other name.
QPageSize paperSize(const QString &paper);

// The print setup ("Configuração de Impressão"): the printer and the mode it gets, the paper, the copies.
class TFConfiguracaoImpressao : public QDialog
{
    Q_OBJECT
public:
    // Starts from the run's setup (printSetup), its printer when still installed, else fallback.
    TFConfiguracaoImpressao(const QStringList &printers, const QString &fallback, PrinterModel jobModel,
                            QWidget *parent = nullptr);
    ~TFConfiguracaoImpressao() override;

    // The chosen printer, and the mode it gets.
    QString printer() const;
    PrinterModel model() const;
    // The whole choice, as printSetup keeps it.
    PrintSetup choice() const;

private:
    void EimpressoraChange();

    std::unique_ptr<Ui::TFConfiguracaoImpressao> m_ui;
    PrinterModel m_jobModel;
};
