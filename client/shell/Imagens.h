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

class QToolButton;
class QWidget;
// A flat button with its glyph above the caption and a hand cursor.
QToolButton *BotaoComGlifo(QWidget *pai, const QString &nome, const QString &texto, Imagens::Glifo glifo,
                           int lado = 32, int larguraMinima = 90);
