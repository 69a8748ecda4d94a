/*
 * Builds a TextJob in memory. Abrir copies the public settings into a fresh job with one page. Imp
 * and ImpF add positioned texts to the last page, Novapagina adds pages, and Fechar hands the
 * finished job to the output callback. Every writing call is ignored unless a job is open, so
 * Abrir must come first. The page events get the page count, which counts from 1, as the page
 * number.
 */
#include "client/reports/TextPrinter.h"

#include "common/uFuncoes.h"

void TextPrinter::Abrir()
{
    m_textJob = TextJob();
    m_textJob.title = TitulodoRelatorio;
    m_textJob.lines = TamanhoQteLinhas;
    m_textJob.columns = TamanhoQteColunas;
    m_textJob.pitch = FonteTamanhoPadrao;
    m_textJob.lpp = TamanhoQteLPP;
    m_textJob.accents = Acentuacao;
    m_textJob.model = Impressora;
    m_textJob.sideStrips = Remalina;
    m_textJob.zebra = PaginaZebrada;
    m_textJob.pages.append(TextPage());
    m_open = true;
    if (OnNewPage)
        OnNewPage(1);
}

void TextPrinter::Novapagina()
{
    if (!m_open)
        return;
    if (OnBeforeNewPage)
        OnBeforeNewPage(currentPage());
    m_textJob.pages.append(TextPage());
    if (OnNewPage)
        OnNewPage(currentPage());
}

void TextPrinter::Fechar()
{
    if (!m_open)
        return;
    if (OnBeforeNewPage)
        OnBeforeNewPage(currentPage());
    m_open = false;
    // The job is moved out and m_textJob is reset before the output runs. An output that opens a
    // new job on this printer therefore works on a fresh job, not on the one it was handed.
    const TextJob textJob = std::move(m_textJob);
    m_textJob = TextJob();
    if (m_output)
        m_output(textJob, Preview, CaptionPreview);
}

void TextPrinter::discard()
{
    m_open = false;
    m_textJob = TextJob();
}

void TextPrinter::Imp(int line, int column, const QString &text)
{
    ImpF(line, column, text, FontStyle::Normal);
}

void TextPrinter::ImpF(int line, int column, const QString &text, FontStyle style)
{
    if (!m_open)
        return;
    const QString t = m_textJob.accents == AccentMode::SemAcento ? RemoveAcentos(text) : text;
    m_textJob.pages.last().texts.append({line, column, t, style == FontStyle::Negrito});
}

void TextPrinter::setDataColumns(const QStringList &titles)
{
    if (m_open)
        m_textJob.dataColumns = titles;
}

void TextPrinter::addDataRow(const QStringList &line)
{
    if (m_open)
        m_textJob.dataRows.append(line);
}
