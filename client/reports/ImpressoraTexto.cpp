/*
 * Collects a text job page by page. Abrir copies the printer's public settings into a fresh job
 * with one empty page; Imp and ImpF place texts on the last page; Novapagina starts another page;
 * Fechar hands the finished job to the output callback. OnBeforeNewPage runs before a page is left
 * and OnNewPage after one is begun, so headers and footers land on the right page.
 */
#include "ImpressoraTexto.h"

#include "uFuncoes.h"

void ImpressoraTexto::Abrir()
{
    m_trabalho = TrabalhoTexto();
    m_trabalho.titulo = TitulodoRelatorio;
    m_trabalho.linhas = TamanhoQteLinhas;
    m_trabalho.colunas = TamanhoQteColunas;
    m_trabalho.fonte = FonteTamanhoPadrao;
    m_trabalho.lpp = TamanhoQteLPP;
    m_trabalho.acentuacao = Acentuacao;
    m_trabalho.modelo = Impressora;
    m_trabalho.remalina = Remalina;
    m_trabalho.zebrada = PaginaZebrada;
    m_trabalho.paginas.append(PaginaTexto());
    m_aberto = true;
    if (OnNewPage)
        OnNewPage(1);
}

void ImpressoraTexto::Novapagina()
{
    if (!m_aberto)
        return;
    if (OnBeforeNewPage)
        OnBeforeNewPage(paginaAtual());
    m_trabalho.paginas.append(PaginaTexto());
    if (OnNewPage)
        OnNewPage(paginaAtual());
}

void ImpressoraTexto::Fechar()
{
    if (!m_aberto)
        return;
    if (OnBeforeNewPage)
        OnBeforeNewPage(paginaAtual());
    m_aberto = false;
    // The job is moved out and the printer reset before the callback, so the printer is already
    // idle when the output runs.
    const TrabalhoTexto trabalho = std::move(m_trabalho);
    m_trabalho = TrabalhoTexto();
    if (m_saida)
        m_saida(trabalho, Preview, CaptionPreview);
}

void ImpressoraTexto::Abandona()
{
    m_aberto = false;
    m_trabalho = TrabalhoTexto();
}

void ImpressoraTexto::Imp(int linha, int coluna, const QString &texto)
{
    ImpF(linha, coluna, texto, EstiloFonte::Normal);
}

void ImpressoraTexto::ImpF(int linha, int coluna, const QString &texto, EstiloFonte estilo)
{
    if (!m_aberto)
        return;
    const QString t = m_trabalho.acentuacao == TipoAcentuacao::SemAcento ? RemoveAcentos(texto) : texto;
    m_trabalho.paginas.last().textos.append({linha, coluna, t, estilo == EstiloFonte::Negrito});
}
