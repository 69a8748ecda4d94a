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

    static const QString mascaraTitular;
    static const QString mascaraDependente;
    static const QString mascaraFone;

    // The card field's value: its text without the mask's literals.
    QString valorCartao() const;
    // The 54-character authorization message.
    static QString MontaMensagem(const QString &procedimento, const QString &medico,
                                 const QString &dependente, const QString &fone);

    // SQL of the lookups; field values go in as quoted literals, the dependent code as a checked integer.
    static QString sqlFornecedor(const QString &codigo);
    static QString sqlMedicos(const QString &codigo);
    static QString sqlProcedimentos(const QString &codigo);
    static QString sqlTitular(const QString &franquia, const QString &codigo, const QString &via,
                              const QString &dv);
    static QString sqlDependente(qint32 dependente, const QString &franquia, const QString &codigo);

protected:
    void showEvent(QShowEvent *evento) override;

private:
    void FormShow();
    void Limpa_Tela();
    void colocaFornecedorDoLogin();
    void EcodForExit();
    void EcartaoChange();
    void EcartaoExit();
    void bOKClick();
    void JvXPButton14Click();
    void etapaFornecedor();
    void etapaCartao();
    void autoriza();
    void mostraFone(bool titular);
    DataSet &novaTabela();
    void defineMascaraCartao(const QString &notacao);

    std::unique_ptr<Ui::TFAutorizacaoSP> m_ui;
    EnterNavigation *m_navegacao = nullptr;
    DataSet *tTempA = nullptr;
    EditMask m_mascaraCartao;
    bool m_mudandoMascara = false;
    bool m_mostrado = false;
};
