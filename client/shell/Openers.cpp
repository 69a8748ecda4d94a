/*
 * Prepares modal windows before they are shown and refreshes the server date. The AbreModal
 * templates call prepareModal on each window they create, and AbreModalSistema first calls
 * refreshServerDate.
 */
#include "client/shell/Openers.h"

#include "client/app/Queries.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTabWidget>

void prepareModal(ModalWindow *window, int tag)
{
    registryShown() = false;
    if (auto *pages = window->findChild<QTabWidget *>(QStringLiteral("pgPadrao"));
        pages && pages->count() > 0)
        pages->setCurrentIndex(0);
    window->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect target(QPoint(0, 0), window->sizeHint().expandedTo(window->size()));
        target.moveCenter(screen->availableGeometry().center());
        window->move(target.topLeft());
    }
    // Tag changes only for a positive tag.
    if (tag > 0)
        window->Tag = tag;
}

void refreshServerDate()
{
    CarregaDataServidor();
}
