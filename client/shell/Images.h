#pragma once

#include <QIcon>
#include <QPixmap>

class QPainter;

// The program's pictures, drawn at run time: application icon, button glyphs, background and logo.
namespace Images {
enum class Glyph
{
    Profissionais,
    Procedimentos,
    Autorizacao,
    Relatorio,
    Senha,
    Login,
    Sair,
    Entrar,
    Salvar,
};

QIcon aplicacao();
QIcon glifo(Glyph qual);
// The main window's background for an area of that size, drawn where the painter paints.
void fundo(QPainter &p, const QSize &tamanho);
QPixmap logo(const QSize &tamanho);
} // namespace Images
