#pragma once

#include "JanelaModal.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QToolButton;

// The logged-in operator changes the password: current password, the new one twice, confirmation, then one
// command that keeps the current password as the previous one.
class TFAlteraSenha : public JanelaModal
{
    Q_OBJECT
public:
    explicit TFAlteraSenha(QWidget *parent = nullptr);

    QLabel *RelativePanel1 = nullptr;
    QGroupBox *RzGroupBox1 = nullptr;
    QLineEdit *EsenhaA = nullptr;
    QLineEdit *ESenha1 = nullptr;
    QLineEdit *ESenha2 = nullptr;
    QToolButton *bOK = nullptr;
    QToolButton *Bcancelar = nullptr;

    static QString sqlTrocaSenha(qint32 codigo, const QString &novaCodificada);
    // Encoding of a typed password: capitals, six characters, CodificaSenha.
    static QString codifica(const QString &senha);
    // The server's reply means success when, in capitals, it holds "SUCESSO" or "OK".
    static bool sucesso(const QString &resposta);

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void bOKClick();
    void BcancelarClick();
    void trocaSenha();
};
