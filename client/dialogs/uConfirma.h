#pragma once

#include "MessageWindow.h"

#include <memory>

namespace Ui {
class TFMR;
}

// Confirmation window (kind 32): "Sim" and "Não"; S and N answer from the keyboard.
class TFMR : public MessageWindow
{
    Q_OBJECT
public:
    TFMR();
    ~TFMR() override;
    bool Confirma(const QString &msg, const QString &bpadrao);
    // Answer storage (the tag of Bsim): before showing, the default button (1 = "Sim"); then 1 when "Sim" was
    // pressed.
    int respostaTag() const { return resposta_; }

protected:
    QString textoLetreiro() const override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void BsimClick();
    void BnaoClick();
    std::unique_ptr<Ui::TFMR> m_ui;
    int resposta_ = 0;
};

extern TFMR *FMR;
