#pragma once

#include "client/reports/ReportDocument.h"
#include "client/reports/TextPage.h"

#include <QDialog>
#include <QString>
#include <memory>

class PreviewSheet;
namespace Ui {
class TFVisualizaRelatorio;
class TFConfiguracaoImpressao;
} // namespace Ui

// Where a closed job goes: the preview window, or a printer chosen in the print setup.

// The print setup of the run: the printer (empty: the system's default), the paper of the graphic mode and
// the number of copies. Chosen in "Configuração de Impressão", kept until the program ends.
struct PrintSetup
{
    QString impressora;
    QString papel = QStringLiteral("A4");
    int copias = 1;
};
PrintSetup &printSetup();

// Shows the job in the preview window, modally; caption is the window's caption.
void previewJob(const TextJob &trabalho, const QString &caption, QWidget *parent);
// Asks for a printer and prints: through the driver in graphic mode, or as raw text with the printer's own
// codes. The printer-name mapping list decides the mode when it knows the name, else the job's model does.
// With no printer installed it says so and prints nothing. A progress window shows the pages as they go
// out; its "Cancelar" stops the job before anything reaches the printer.
void printJob(const TextJob &trabalho, QWidget *parent);
// The print setup alone ("&Ok" keeps the choice for the next print). False when there is no printer or the
// operator cancelled.
bool configurePrinting(const TextJob &trabalho, QWidget *parent);
// Saves the job: a name ending in ".prn" gets the text-mode bytes, ".pdf" a PDF, anything else the report
// document the preview opens again. False with the reason shown.
bool saveJob(const TextJob &trabalho, const QString &arquivo);
// The job's rows as CSV for a spreadsheet. False with the reason shown.
bool saveCsv(const TextJob &trabalho, const QString &arquivo);
// Writes the job as PDF and hands it to the system's mail program with the title as subject; where that
// fails, says so and names the PDF written.
void mailJob(const TextJob &trabalho);

// The preview window: one page at a time, zoom, first/previous/next/last, print setup, print, save, open,
// search, PDF, e-mail and CSV.
class TFVisualizaRelatorio : public QDialog
{
    Q_OBJECT
public:
    TFVisualizaRelatorio(TextJob trabalho, const QString &caption, QWidget *parent = nullptr);
    ~TFVisualizaRelatorio() override;

    int pagina() const { return m_pagina; }
    void mostraPagina(int indice);
    const TextJob &trabalho() const { return m_trabalho; }
    // The match shown (index into the search's matches), -1 for none.
    int ocorrencia() const { return m_ocorrencia; }

protected:
    void keyPressEvent(QKeyEvent *evento) override;

private:
    void ZoomChange();
    void bConfigurarClick();
    void bImprimirClick();
    void bSalvarClick();
    void bCarregarClick();
    void bPDFClick();
    void bEmailClick();
    void bCSVClick();
    void abreBusca();
    void fechaBusca();
    // The next (passo 1) or previous (-1) match of the search text, from the one shown.
    void procura(int passo);
    QString nomeSalvar(const QString &titulo, const QString &filtro, const QString &sufixo);

    std::unique_ptr<Ui::TFVisualizaRelatorio> m_ui;
    TextJob m_trabalho;
    PreviewSheet *m_folha = nullptr;
    int m_pagina = 0;
    QString m_buscado;
    QList<TextMatch> m_achados;
    int m_ocorrencia = -1;
};

// The print setup ("Configuração de Impressão"): the printer and the mode it gets, the paper, the copies.
class TFConfiguracaoImpressao : public QDialog
{
    Q_OBJECT
public:
    // Starts from the run's setup (printSetup), its printer when still installed, else padrao.
    TFConfiguracaoImpressao(const QStringList &impressoras, const QString &padrao, PrinterModel modeloJob,
                            QWidget *parent = nullptr);
    ~TFConfiguracaoImpressao() override;

    // The chosen printer, and the mode it gets.
    QString impressora() const;
    PrinterModel modelo() const;
    // The whole choice, as printSetup keeps it.
    PrintSetup escolha() const;

private:
    void EimpressoraChange();

    std::unique_ptr<Ui::TFConfiguracaoImpressao> m_ui;
    PrinterModel m_modeloJob;
};
