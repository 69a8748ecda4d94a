#pragma once

#include <QDialog>
#include <functional>

// Base of the windows that the openers show modally: carries the window's tag.
class JanelaModal : public QDialog
{
    Q_OBJECT
public:
    explicit JanelaModal(QWidget *parent = nullptr) : QDialog(parent) {}
    int Tag = 0;
};

// Set by a registry window when it shows; the openers clear it. While set, a registry window's change to its
// list page or of its search text moves the focus to its search box.
bool &RegistroExibido();

// Ends the program: the running event loops stop once the current event has finished. Code after the call
// still runs on the way out, so callers return at once.
void EncerraPrograma();
bool ProgramaEncerrando();
// Test seam: what ending does (default: stop every running event loop). Tests record it instead, so later
// modal loops still run, and reset the flag with ReiniciaEncerramento.
void DefineAcaoDeEncerramento(std::function<void()> acao);
void ReiniciaEncerramento();
