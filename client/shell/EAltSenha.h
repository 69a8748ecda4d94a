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

    static QString sqlChangePassword(qint32 code, const QString &newEncoded);
    // Encoding of a typed password: capitals, six characters, CodificaSenha.
    static QString encode(const QString &password);
    // The server's reply means success when, in capitals, it holds "SUCESSO" or "OK".
    static bool succeeded(const QString &reply);

private:
    void bOKClick();
    void BcancelarClick();
    void changePassword();

    std::unique_ptr<Ui::TFAlteraSenha> m_ui;
};
