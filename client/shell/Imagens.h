#pragma once

#include <QIcon>
#include <QPixmap>

// The program's pictures, drawn at run time: application icon, button glyphs, background and logo.
namespace Imagens {
enum class Glifo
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
QIcon glifo(Glifo qual);
QPixmap fundo(const QSize &tamanho);
QPixmap logo(const QSize &tamanho);
} // namespace Imagens
