#pragma once

#include "client/registries/UCadPadrao.h"

#include <memory>

namespace Ui {
class ProcedureFields;
}

// The procedures of the operator's company (CS_PROCEDIMENTOS): list, search by name, add, change and delete.
// The code is text of eight digits with leading zeros, end to end.
class TFCadProcedimentos : public TFCadPadrao
{
    Q_OBJECT

public:
    explicit TFCadProcedimentos(QWidget *parent = nullptr);
    ~TFCadProcedimentos() override;

    static const RegistryDefinition &registry();
    // The code after the highest one: eight digits, "00000001" when there is none or it is not a number.
    static QString nextCode(const QVariant &highest);

protected:
    void dsCadDataChange() override;

private:
    std::unique_ptr<Ui::ProcedureFields> m_fields;
};
