#pragma once

#include "client/dialogs/ErrorReport.h"
#include "client/dialogs/ModalWindow.h"

#include <QString>
#include <exception>
#include <memory>

// Window openers: create a window, show it modally, free it when the modal loop ends.

// Centred on the screen, key preview, a close box only, the first page of a "pgPadrao" page control.
void prepareModal(ModalWindow *janela, int tag);
// Refreshes the login state's server date; throws on failure.
void refreshServerDate();

template <typename T> void AbreModal(T *&janela, int tag, const QString &caption, const QString &hint)
{
    std::unique_ptr<T> dono(new T());
    janela = dono.get();
    prepareModal(janela, tag);
    janela->setWindowTitle(caption);
    janela->setToolTip(hint);
    if (!services().programEnding())
        janela->exec();
    janela = nullptr;
}

template <typename T> bool AbreModalSistema(T *&janela, int tag)
{
    std::unique_ptr<T> dono;
    try {
        refreshServerDate();
        dono.reset(new T());
        janela = dono.get();
        prepareModal(janela, tag);
        janela->setWindowTitle(QStringLiteral("Vornexa Software"));
        if (!services().programEnding())
            janela->exec();
    } catch (const std::exception &erro) {
        janela = nullptr;
        showDefaultError(erro);
        return false;
    }
    janela = nullptr;
    return true;
}
