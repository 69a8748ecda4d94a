#pragma once

#include "client/dialogs/ErrorReport.h"
#include "client/dialogs/ModalWindow.h"

#include <QString>
#include <exception>
#include <memory>

// Window openers: create a window, show it modally, free it when the modal loop ends.

// Centred on the screen, key preview, a close box only, the first page of a "pgPadrao" page control.
void prepareModal(ModalWindow *window, int tag);
// Refreshes the login state's server date; throws on failure.
void refreshServerDate();

template <typename T> void AbreModal(T *&window, int tag, const QString &caption, const QString &hint)
{
    std::unique_ptr<T> owner(new T());
    window = owner.get();
    prepareModal(window, tag);
    window->setWindowTitle(caption);
    window->setToolTip(hint);
    if (!services().programEnding())
        window->exec();
    window = nullptr;
}

template <typename T> bool AbreModalSistema(T *&window, int tag)
{
    std::unique_ptr<T> owner;
    try {
        refreshServerDate();
        owner.reset(new T());
        window = owner.get();
        prepareModal(window, tag);
        window->setWindowTitle(QStringLiteral("Vornexa Software"));
        if (!services().programEnding())
            window->exec();
    } catch (const std::exception &error) {
        window = nullptr;
        showDefaultError(error);
        return false;
    }
    window = nullptr;
    return true;
}
