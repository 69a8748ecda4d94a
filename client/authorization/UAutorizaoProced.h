#pragma once

#include "client/authorization/EditMask.h"
#include "client/dialogs/ModalWindow.h"

#include <memory>

class DataSet;
class EnterNavigation;

namespace Ui {
class TFAutorizacaoSP;
}

// The authorization window: supplier, card and phone checks, then an authorization number from the server.
class TFAutorizacaoSP : public ModalWindow
{
    Q_OBJECT
public:
    explicit TFAutorizacaoSP(QWidget *parent = nullptr);
    ~TFAutorizacaoSP() override;

    QString xDependente;
    QString xRetorno;
    QString xNSU;

    static const QString kHolderMask;
    static const QString kDependentMask;
    static const QString kPhoneMask;

    // The card field's value: its text without the mask's literals.
    QString cardValue() const;
    // The 54-character authorization message.
    static QString authorizationMessage(const QString &procedure, const QString &professional,
                                        const QString &dependent, const QString &phone);

    // SQL of the lookups; field values go in as quoted literals, the dependent code as a checked integer.
    static QString supplierSql(const QString &code);
    static QString professionalsSql(const QString &code);
    static QString proceduresSql(const QString &code);
    static QString holderSql(const QString &franchise, const QString &code, const QString &copy,
                             const QString &checkDigit);
    static QString dependentSql(qint32 dependent, const QString &franchise, const QString &code);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void Limpa_Tela();
    void takeSupplierFromLogin();
    void EcodForExit();
    void EcartaoChange();
    void EcartaoExit();
    void bOKClick();
    void JvXPButton14Click();
    void supplierStep();
    void cardStep();
    void authorize();
    void showPhone(bool holder);
    DataSet &newTable();
    void setCardMask(const QString &notation);

    std::unique_ptr<Ui::TFAutorizacaoSP> m_ui;
    EnterNavigation *m_navigation = nullptr;
    // The window's own name for the table of its lookups.
    DataSet *tTempA = nullptr; // NOLINT(readability-identifier-naming)
    EditMask m_cardMask;
    bool m_changingMask = false;
    bool m_shown = false;
};
