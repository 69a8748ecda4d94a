/*
 * Holds one professional as plain fields that the metadata reads and writes by member pointer, so
 * the setters and the marshaller share the same storage.
 */
#pragma once

#include "client/registries/UClass_Atributos.h"

// A professional of a company (table CS_MEDICOS), as sent to Salvar and Atualizar.
class TCad_Profiss : public TFuncoes_BD
{
public:
    static const RecordClass &metadata();
    const RecordClass &recordClass() const override { return metadata(); }

    const QString &Loja() const { return FLoja; }
    void setLoja(const QString &value) { FLoja = value; }
    qint32 Cd_Medico() const { return FCd_Medico; }
    void setCd_Medico(qint32 value) { FCd_Medico = value; }
    const QString &Nm_Medico() const { return FNm_Medico; }
    void setNm_Medico(const QString &value) { FNm_Medico = value; }
    const QString &CRM() const { return FCRM; }
    void setCRM(const QString &value) { FCRM = value; }

private:
    QString FLoja;
    // Starts at 0, which is also what fill writes for a null code.
    qint32 FCd_Medico = 0;
    QString FNm_Medico;
    QString FCRM;
};
