#pragma once

#include "client/registries/UClass_Atributos.h"

// A procedure of a company (table CS_PROCEDIMENTOS); its code is text, eight digits with leading zeros.
class TCad_Proced : public TFuncoes_BD
{
public:
    static const TClasseRegistro &Metadados();
    const TClasseRegistro &Classe() const override { return Metadados(); }

    const QString &Loja() const { return FLoja; }
    void setLoja(const QString &valor) { FLoja = valor; }
    const QString &Cd_Procedimento() const { return FCd_Procedimento; }
    void setCd_Procedimento(const QString &valor) { FCd_Procedimento = valor; }
    const QString &Nm_Procedimento() const { return FNm_Procedimento; }
    void setNm_Procedimento(const QString &valor) { FNm_Procedimento = valor; }

private:
    QString FLoja;
    QString FCd_Procedimento;
    QString FNm_Procedimento;
};
