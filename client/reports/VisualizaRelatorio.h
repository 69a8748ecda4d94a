#pragma once

#include "client/reports/ReportDocument.h"
#include "client/reports/TextPage.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <memory>

class PreviewSheet;
namespace Ui {
class TFVisualizaRelatorio;
}

// Shows the job in the preview window, modally; caption is the window's caption.
void previewJob(const TextJob &textJob, const QString &caption, QWidget *parent);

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
