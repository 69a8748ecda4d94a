#pragma once

#include "client/registries/UClass_Atributos.h"

// A professional of a company (table CS_MEDICOS), as sent to Salvar and Atualizar.
class TCad_Profiss : public TFuncoes_BD
{
public:
    static const TClasseRegistro &Metadados();
    const TClasseRegistro &Classe() const override { return Metadados(); }

    const QString &Loja() const { return FLoja; }
    void setLoja(const QString &valor) { FLoja = valor; }
    qint32 Cd_Medico() const { return FCd_Medico; }
    void setCd_Medico(qint32 valor) { FCd_Medico = valor; }
    const QString &Nm_Medico() const { return FNm_Medico; }
    void setNm_Medico(const QString &valor) { FNm_Medico = valor; }
    const QString &CRM() const { return FCRM; }
    void setCRM(const QString &valor) { FCRM = valor; }

private:
    QString FLoja;
    qint32 FCd_Medico = 0;
    QString FNm_Medico;
    QString FCRM;
};
