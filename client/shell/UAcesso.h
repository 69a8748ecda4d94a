#pragma once

#include "client/dialogs/ModalWindow.h"

#include <memory>

class DataSet;
class EnterNavigation;

namespace Ui {
class TFAcesso;
}

// Presses of "Entrar" in the program's life, successful ones included; never reset.
int &ContadorTentativasLogin();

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
    static QString sqlOperador(qint32 codigo);
    static QString sqlNomeEmpresa(const QString &codigo);
    static QString sqlEmpresa(const QString &codigo);

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;
    void closeEvent(QCloseEvent *evento) override;
    void keyPressEvent(QKeyEvent *evento) override;

private:
    void FormCreate();
    void OperadorExit();
    void SenhaKeyPress(QKeyEvent *evento);
    void bOKClick();
    void BcancelarClick();
    // Reads the operator row into a fresh table put into the shared slot; false when the code is not a
    // decimal integer that fits 32 bits (such a code matches no operator and nothing is sent).
    bool leOperador(DataSet *&tabela);

    std::unique_ptr<Ui::TFAcesso> m_ui;
    EnterNavigation *m_navegacao = nullptr;
};
