/*
 * Prepares a modal window before it is shown. It clears the shown-registry flag, turns a
 * "pgPadrao" tab control to its first page, keeps only the title, system menu and close box, and
 * centres the window on the primary screen.
 */
#include "Abertura.h"

#include "Consultas.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTabWidget>

void PreparaModal(JanelaModal *janela, int tag)
{
    RegistroExibido() = false;
    if (auto *paginas = janela->findChild<QTabWidget *>(QStringLiteral("pgPadrao"));
        paginas && paginas->count() > 0)
        paginas->setCurrentIndex(0);
    janela->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint);
    if (QScreen *tela = QGuiApplication::primaryScreen()) {
        QRect alvo(QPoint(0, 0), janela->sizeHint().expandedTo(janela->size()));
        alvo.moveCenter(tela->availableGeometry().center());
        janela->move(alvo.topLeft());
    }
    // Only a positive tag is stored; zero or below leaves Tag as it was.
    if (tag > 0)
        janela->Tag = tag;
}

void AtualizaDataServidor()
{
    CarregaDataServidor();
}
