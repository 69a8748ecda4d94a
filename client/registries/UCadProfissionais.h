#pragma once

#include "client/registries/UCadPadrao.h"

#include <memory>

namespace Ui {
class ProfessionalFields;
}

// The professionals of the operator's company (CS_MEDICOS): list, search by name, add, change, delete, and
// the import of medicos.csv (c:\medicos.csv on Windows, the home folder elsewhere).
class TFCadProfissionais : public TFCadPadrao
{
    Q_OBJECT

public:
    explicit TFCadProfissionais(QWidget *parent = nullptr);
    ~TFCadProfissionais() override;

    static const RegistryDefinition &registry();
    // The import file: c:\medicos.csv on Windows, medicos.csv in the home folder elsewhere.
    static QString importFile();

protected:
    void dsCadDataChange() override;
    void JvToolBar1DblClick() override;

private:
    QString confirmImportFile();

    std::unique_ptr<Ui::ProfessionalFields> m_fields;
};
