#pragma once

#include "client/reports/TextPage.h"

#include <functional>

enum class FontStyle
{
    Normal,
    Negrito,
};

// The program's text-page printer: a job is opened, texts are placed by line and column on the current
// page, pages are turned, and closing hands the finished job to the output (preview or printer). The page
// header and footer are the new-page and page-end events.
class TextPrinter
{
public:
    int TamanhoQteLinhas = 66;
    int TamanhoQteColunas = 80;
    LinesPerInch TamanhoQteLPP = LinesPerInch::Seis;
    FontPitch FonteTamanhoPadrao = FontPitch::S10cpp;
    AccentMode Acentuacao = AccentMode::Transliterate;
    // Design-time model: text mode with Epson codes, until a job asks for the graphic mode.
    PrinterModel Impressora = PrinterModel::Epson;
    QString TitulodoRelatorio;
    bool Preview = true;
    bool Remalina = false;
    bool PaginaZebrada = false;
    QString CaptionPreview;

    std::function<void(int page)> OnNewPage;
    std::function<void(int page)> OnBeforeNewPage;

    // Where a closed job goes; the job's settings are the ones in force when it was opened.
    using Output = std::function<void(const TextJob &textJob, bool preview, const QString &caption)>;
    void setOutput(Output result) { m_output = std::move(result); }

    // Opens a job at page 1 and raises the new-page event for it. A job still open is dropped first.
    void Abrir();
    // Page-end event for the current page, then the next page and its new-page event.
    void Novapagina();
    // Page-end event for the last page, then the job goes to the output; the job is closed.
    void Fechar();
    // Closes the job without any output (nothing is shown or printed).
    void discard();
    void Imp(int line, int column, const QString &text);
    void ImpF(int line, int column, const QString &text, FontStyle style);

    // The rows behind the open job's pages, for a spreadsheet: the column titles, then one row per record.
    void setDataColumns(const QStringList &titles);
    void addDataRow(const QStringList &line);

    bool isOpen() const { return m_open; }
    int currentPage() const { return int(m_textJob.pages.size()); }
    const TextJob &textJob() const { return m_textJob; }

private:
    TextJob m_textJob;
    Output m_output;
    bool m_open = false;
};
