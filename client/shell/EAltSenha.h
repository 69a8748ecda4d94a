#pragma once

#include "client/dialogs/ModalWindow.h"

#include <memory>

namespace Ui {
class TFAlteraSenha;
}

// The logged-in operator changes the password: current password, the new one twice, confirmation, then one
// command that keeps the current password as the previous one.
class TFAlteraSenha : public ModalWindow
{
    Q_OBJECT
public:
    explicit TFAlteraSenha(QWidget *parent = nullptr);
    ~TFAlteraSenha() override;

    static QString sqlTrocaSenha(qint32 codigo, const QString &novaCodificada);
    // Encoding of a typed password: capitals, six characters, CodificaSenha.
    static QString codifica(const QString &senha);
    // The server's reply means success when, in capitals, it holds "SUCESSO" or "OK".
    static bool sucesso(const QString &resposta);

private:
    void bOKClick();
    void BcancelarClick();
    void trocaSenha();

    std::unique_ptr<Ui::TFAlteraSenha> m_ui;
};
