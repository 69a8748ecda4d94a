#include "client/reports/TextPrinter.h"

#include "common/uFuncoes.h"

void TextPrinter::Abrir()
{
    m_trabalho = TextJob();
    m_trabalho.titulo = TitulodoRelatorio;
    m_trabalho.linhas = TamanhoQteLinhas;
    m_trabalho.colunas = TamanhoQteColunas;
    m_trabalho.fonte = FonteTamanhoPadrao;
    m_trabalho.lpp = TamanhoQteLPP;
    m_trabalho.acentuacao = Acentuacao;
    m_trabalho.modelo = Impressora;
    m_trabalho.remalina = Remalina;
    m_trabalho.zebrada = PaginaZebrada;
    m_trabalho.paginas.append(TextPage());
    m_aberto = true;
    if (OnNewPage)
        OnNewPage(1);
}

void TextPrinter::Novapagina()
{
    if (!m_aberto)
        return;
    if (OnBeforeNewPage)
        OnBeforeNewPage(paginaAtual());
    m_trabalho.paginas.append(TextPage());
    if (OnNewPage)
        OnNewPage(paginaAtual());
}

void TextPrinter::Fechar()
{
    if (!m_aberto)
        return;
    if (OnBeforeNewPage)
        OnBeforeNewPage(paginaAtual());
    m_aberto = false;
    const TextJob trabalho = std::move(m_trabalho);
    m_trabalho = TextJob();
    if (m_saida)
        m_saida(trabalho, Preview, CaptionPreview);
}

void TextPrinter::Abandona()
{
    m_aberto = false;
    m_trabalho = TextJob();
}

void TextPrinter::Imp(int linha, int coluna, const QString &texto)
{
    ImpF(linha, coluna, texto, FontStyle::Normal);
}

void TextPrinter::ImpF(int linha, int coluna, const QString &texto, FontStyle estilo)
{
    if (!m_aberto)
        return;
    const QString t = m_trabalho.acentuacao == AccentMode::SemAcento ? RemoveAcentos(texto) : texto;
    m_trabalho.paginas.last().textos.append({linha, coluna, t, estilo == FontStyle::Negrito});
}

void TextPrinter::ColunasDados(const QStringList &titulos)
{
    if (m_aberto)
        m_trabalho.colunasDados = titulos;
}

void TextPrinter::Dados(const QStringList &linha)
{
    if (m_aberto)
        m_trabalho.dados.append(linha);
}
