#pragma once

#include "client/reports/ReportDocument.h"
#include "client/reports/TextPage.h"

#include <QDialog>
#include <QPageSize>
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
    QString printer;
    QString paper = QStringLiteral("A4");
    int copies = 1;
};
PrintSetup &printSetup();
// The page size of a paper as the print setup names it; A4 for any other name.
QPageSize paperSize(const QString &paper);

// Shows the job in the preview window, modally; caption is the window's caption.
void previewJob(const TextJob &textJob, const QString &caption, QWidget *parent);
// Asks for a printer and prints: through the driver in graphic mode, or as raw text with the printer's own
// codes. The printer-name mapping list decides the mode when it knows the name, else the job's model does.
// With no printer installed it says so and prints nothing. A progress window shows the pages as they go
// out; its "Cancelar" stops the job before anything reaches the printer.
void printJob(const TextJob &textJob, QWidget *parent);
// The print setup alone ("&Ok" keeps the choice for the next print). False when there is no printer or the
// operator cancelled.
bool configurePrinting(const TextJob &textJob, QWidget *parent);
// Saves the job: a name ending in ".prn" gets the text-mode bytes, ".pdf" a PDF, anything else the report
// document the preview opens again. False with the reason shown.
bool saveJob(const TextJob &textJob, const QString &file);
// The job's rows as CSV for a spreadsheet. False with the reason shown.
bool saveCsv(const TextJob &textJob, const QString &file);
// Writes the job as PDF and hands it to the system's mail program with the title as subject; where that
// fails, says so and names the PDF written.
void mailJob(const TextJob &textJob, QWidget *parent);

// The preview window: one page at a time, zoom, first/previous/next/last, print setup, print, save, open,
// search, PDF, e-mail and CSV.
class TFVisualizaRelatorio : public QDialog
{
    Q_OBJECT
public:
    TFVisualizaRelatorio(TextJob textJob, const QString &caption, QWidget *parent = nullptr);
    ~TFVisualizaRelatorio() override;

    int page() const { return m_page; }
    void showPage(int index);
    const TextJob &textJob() const { return m_textJob; }
    // The match shown (index into the search's matches), -1 for none.
    int match() const { return m_match; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void ZoomChange();
    void bConfigurarClick();
    void bImprimirClick();
    void bSalvarClick();
    void bCarregarClick();
    void bPDFClick();
    void bEmailClick();
    void bCSVClick();
    void openSearch();
    void closeSearch();
    // The next (step 1) or previous (-1) match of the search text, from the one shown.
    void findMatch(int step);
    QString saveFileName(const QString &title, const QString &filter, const QString &suffix);

    std::unique_ptr<Ui::TFVisualizaRelatorio> m_ui;
    TextJob m_textJob;
    PreviewSheet *m_sheet = nullptr;
    int m_page = 0;
    QString m_searched;
    QList<TextMatch> m_matches;
    int m_match = -1;
};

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
