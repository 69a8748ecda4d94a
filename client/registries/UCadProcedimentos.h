#pragma once

#include "client/registries/UCadPadrao.h"

#include <memory>

namespace Ui {
class CamposProcedimentos;
}

// The procedures of the operator's company (CS_PROCEDIMENTOS): list, search by name, add, change and delete.
// The code is text of eight digits with leading zeros, end to end.
class TFCadProcedimentos : public TFCadPadrao
{
    Q_OBJECT

public:
    explicit TFCadProcedimentos(QWidget *parent = nullptr);
    ~TFCadProcedimentos() override;

    // SQL of the window; every value enters as a quoted literal.
    static QString sqlLista(const QString &loja, const QString &busca);
    static QString sqlMaiorCodigo(const QString &loja);
    static QString sqlExclui(const QString &loja, const QString &codigo);
    // The code after the highest one: eight digits, "00000001" when there is none or it is not a number.
    static QString ProximoCodigo(const QVariant &maior);

protected:
    void FormShow() override;
    void edBuscarKeyPress() override;
    void BIncluirClick() override;
    void bAlterarClick() override;
    void bSalvarClick() override;
    void bExcluirClick() override;
    void dsCadDataChange() override;

private:
    std::unique_ptr<Ui::CamposProcedimentos> m_campos;
    std::unique_ptr<DataSet> m_tabelaCodigo;
};
