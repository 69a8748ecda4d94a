#pragma once

#include "client/registries/UClass_Atributos.h"

// A procedure of a company (table CS_PROCEDIMENTOS); its code is text, eight digits with leading zeros.
class TCad_Proced : public TFuncoes_BD
{
public:
    static const RecordClass &metadata();
    const RecordClass &recordClass() const override { return metadata(); }

    const QString &Loja() const { return FLoja; }
    void setLoja(const QString &value) { FLoja = value; }
    const QString &Cd_Procedimento() const { return FCd_Procedimento; }
    void setCd_Procedimento(const QString &value) { FCd_Procedimento = value; }
    const QString &Nm_Procedimento() const { return FNm_Procedimento; }
    void setNm_Procedimento(const QString &value) { FNm_Procedimento = value; }

private:
    QString FLoja;
    QString FCd_Procedimento;
    QString FNm_Procedimento;
};
