/*
 * Describes professional records once, in a function-local static: the table CS_MEDICOS, the key
 * Loja plus Cd_Medico, and a grid that places Cd_Medico, CRM, Nm_Medico and Loja from left to
 * right.
 */
#include "client/registries/uClass_Profissionais.h"

const RecordClass &TCad_Profiss::metadata()
{
    // Declaration order, not grid position, sets the JSON field order and the key condition, LOJA
    // before CD_MEDICO. Cd_Medico gets no width because it is a number.
    static const RecordClass kRecordClass{
        QStringLiteral("uClass_Profissionais"),
        QStringLiteral("TCad_Profiss"),
        {attribute<TNome_Tabela>(QStringLiteral("CS_MEDICOS"))},
        {
            recordProperty(QStringLiteral("Loja"), &TCad_Profiss::FLoja,
                           {attribute<TTipo_Campo>(QStringLiteral("VARCHAR")), attribute<TChaveKey>(true)},
                           {.position = 3, .width = 20}),
            // An integer, although its column type says VARCHAR.
            recordProperty(QStringLiteral("Cd_Medico"), &TCad_Profiss::FCd_Medico,
                           {attribute<TTipo_Campo>(QStringLiteral("VARCHAR")), attribute<TChaveKey>(true)},
                           {.position = 0}),
            recordProperty(QStringLiteral("Nm_Medico"), &TCad_Profiss::FNm_Medico,
                           {attribute<TTipo_Campo>(QStringLiteral("VARCHAR"))},
                           {.position = 2, .width = 70, .isName = true}),
            recordProperty(QStringLiteral("CRM"), &TCad_Profiss::FCRM,
                           {attribute<TTipo_Campo>(QStringLiteral("VARCHAR"))}, {.position = 1, .width = 20}),
        },
        recordFactory<TCad_Profiss>()};
    return kRecordClass;
}
