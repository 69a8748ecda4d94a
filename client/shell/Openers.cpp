#include "client/shell/Openers.h"

#include "client/app/Queries.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTabWidget>

void prepareModal(ModalWindow *janela, int tag)
{
    registryShown() = false;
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
    if (tag > 0)
        janela->Tag = tag;
}

void refreshServerDate()
{
    CarregaDataServidor();
}
