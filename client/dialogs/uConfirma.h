#pragma once

#include "client/dialogs/MessageWindow.h"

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
    // The question with a third button captioned other, between "Sim" and "Não": 1 "Sim", 0 "Não", 2 other.
    int ConfirmaOuOutro(const QString &msg, const QString &other);
    // Answer storage (the tag of Bsim): before showing, the default button (1 = "Sim"); then 1 when "Sim" was
    // pressed, 2 for the third button.
    int answerTag() const { return m_answer; }

protected:
    QString bannerText() const override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void BsimClick();
    void BnaoClick();
    void BoutroClick();
    std::unique_ptr<Ui::TFMR> m_ui;
    int m_answer = 0;
};

extern TFMR *FMR;
