#pragma once

#include "client/app/Services.h"

// The client's services: messages in the dialog windows, process failures in a message box, the main
// window's (FMenu) print panel and the windows its buttons open. Installed by the program at start.
class ClientServices : public Services
{
public:
    bool showMessage(const QString &text, int kind) override;
    Answer ask(const QString &text, const QString &other) override;
    void reportFailure(const QString &text) override;
    void showPrintProgress(const QString &text) override;
    bool openWindow(Window window) override;
};
