/*
 * Routes the program's service calls to the client's user interface. Messages and questions go to
 * the dialog windows and failures to a warning box. Print progress goes to panel 3 of the main
 * window, and window requests become FMenu's child windows or a modal authorization window.
 */
#include "client/shell/ClientServices.h"

#include "client/authorization/UAutorizaoProced.h"
#include "client/dialogs/Dialogs.h"
#include "client/registries/UCadProcedimentos.h"
#include "client/registries/UCadProfissionais.h"
#include "client/reports/uRelAutorizacoes.h"
#include "client/shell/Openers.h"
#include "client/shell/UMenu.h"

#include <QLabel>
#include <QMessageBox>

namespace {
TFAutorizacaoSP *FAutorizacaoSP = nullptr;
} // namespace

bool ClientServices::showMessage(const QString &text, int kind)
{
    return showMessageInDialogs(text, kind);
}

Services::Answer ClientServices::ask(const QString &text, const QString &other)
{
    // askInDialogs answers 1 for yes and 2 for the other choice; any other value counts as No.
    switch (askInDialogs(text, other)) {
    case 1:
        return Answer::Yes;
    case 2:
        return Answer::Other;
    default:
        return Answer::No;
    }
}

void ClientServices::reportFailure(const QString &text)
{
    QMessageBox::warning(nullptr, QStringLiteral("Rodarezuror"), text);
}

void ClientServices::showPrintProgress(const QString &text)
{
    if (FMenu)
        FMenu->setPanelText(3, text);
}

bool ClientServices::openWindow(Window window)
{
    // The authorization window is modal over the frame; the others are its child windows.
    if (window == Window::Authorization) {
        AbreModal(FAutorizacaoSP, 0, QString(), QString());
        return true;
    }
    // Without a main window no child window can open, so the caller gets false.
    if (!FMenu)
        return false;
    switch (window) {
    case Window::Professionals:
        FMenu->AbreJanelaMDI<TFCadProfissionais>();
        return true;
    case Window::Procedures:
        FMenu->AbreJanelaMDI<TFCadProcedimentos>();
        return true;
    case Window::AuthorizationsReport:
        FMenu->AbreJanelaMDI<TFrelAutorizacoes>();
        return true;
    // Already handled above; it is listed here so that the switch names every value of Window.
    case Window::Authorization:
        break;
    }
    return false;
}
