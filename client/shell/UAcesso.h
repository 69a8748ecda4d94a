#pragma once

#include "client/dialogs/ModalWindow.h"

#include <memory>

class DataSet;
class EnterNavigation;

namespace Ui {
class TFAcesso;
}

// Presses of "Entrar" in the program's life, successful ones included; never reset.
int &loginAttempts();

// The login window: version check, the operator's companies, the password and status checks; a successful
// login fills the login state.
class TFAcesso : public ModalWindow
{
    Q_OBJECT
public:
    explicit TFAcesso(QWidget *parent = nullptr);
    ~TFAcesso() override;

    bool VerificaSenha(const QString &S);

    // SQL of the reads, values entering only as checked integers or quoted literals.
    static QString sqlOperator(qint32 code);
    static QString sqlCompanyName(const QString &code);
    static QString sqlCompany(const QString &code);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void FormCreate();
    void OperadorExit();
    void SenhaKeyPress(QKeyEvent *event);
    void bOKClick();
    void BcancelarClick();
    // Reads the operator row into a fresh table put into the shared slot; false when the code is not a
    // decimal integer that fits 32 bits (such a code matches no operator and nothing is sent).
    bool readOperator(DataSet *&table);

    std::unique_ptr<Ui::TFAcesso> m_ui;
    EnterNavigation *m_navigation = nullptr;
};
