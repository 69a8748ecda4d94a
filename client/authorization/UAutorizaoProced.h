#pragma once

#include "JanelaModal.h"
#include "MascaraEdicao.h"

class MemTable;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The authorization window: supplier, card and phone checks, then an authorization number from the server.
class TFAutorizacaoSP : public JanelaModal
{
    Q_OBJECT
public:
    explicit TFAutorizacaoSP(QWidget *parent = nullptr);
    ~TFAutorizacaoSP() override;

    QLabel *RelativePanel1 = nullptr;
    QGroupBox *RzGroupBox1 = nullptr;
    QLabel *RzLabel1 = nullptr;
    QLineEdit *EcodFor = nullptr;
    QLineEdit *Lfornecedor = nullptr;
    QLabel *RzLabel2 = nullptr;
    QLineEdit *Ecartao = nullptr;
    QLabel *RzLabel3 = nullptr;
    QLineEdit *Lusuario = nullptr;
    QLabel *RzLabel4 = nullptr;
    QComboBox *Emedico = nullptr;
    QLabel *RzLabel9 = nullptr;
    QComboBox *Eprocedimento = nullptr;
    QLabel *RzLabel5 = nullptr;
    QLineEdit *ECel_Titular = nullptr;
    QLabel *RzLabel6 = nullptr;
    QLineEdit *EFone = nullptr;
    QCheckBox *CB_nextel = nullptr;
    QLabel *LAutoriza = nullptr;
    QLineEdit *Eautorizacao = nullptr;
    QPushButton *bOK = nullptr;
    QPushButton *JvXPButton14 = nullptr;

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
    bool eventFilter(QObject *objeto, QEvent *evento) override;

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
    MemTable &novaTabela();
    void defineMascaraCartao(const QString &notacao);

    MemTable *tTempA = nullptr;
    MascaraEdicao mascaraCartao_;
    bool mudandoMascara_ = false;
    bool mostrado_ = false;
};
