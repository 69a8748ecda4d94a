#pragma once

#include <QIcon>
#include <QPixmap>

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
QPixmap fundo(const QSize &tamanho);
QPixmap logo(const QSize &tamanho);
} // namespace Images
