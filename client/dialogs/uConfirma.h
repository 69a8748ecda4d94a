#pragma once

#include "JanelaMensagem.h"

// Confirmation window (kind 32): "Sim" and "Não"; S and N answer from the keyboard.
class TFMR : public JanelaMensagem
{
    Q_OBJECT
public:
    QPushButton *Bnao = nullptr;

    TFMR();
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
    int resposta_ = 0;
};

extern TFMR *FMR;
