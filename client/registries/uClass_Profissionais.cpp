#include "client/registries/uClass_Profissionais.h"

const TClasseRegistro &TCad_Profiss::Metadados()
{
    static const TClasseRegistro classe{
        QStringLiteral("uClass_Profissionais"),
        QStringLiteral("TCad_Profiss"),
        {Atributo<TNome_Tabela>(QStringLiteral("CS_MEDICOS"))},
        {
            Propriedade(QStringLiteral("Loja"), &TCad_Profiss::FLoja,
                        {Atributo<TTipo_Campo>(QStringLiteral("VARCHAR")), Atributo<TChaveKey>(true)}),
            // An integer, although its column type says VARCHAR.
            Propriedade(QStringLiteral("Cd_Medico"), &TCad_Profiss::FCd_Medico,
                        {Atributo<TTipo_Campo>(QStringLiteral("VARCHAR")), Atributo<TChaveKey>(true)}),
            Propriedade(QStringLiteral("Nm_Medico"), &TCad_Profiss::FNm_Medico,
                        {Atributo<TTipo_Campo>(QStringLiteral("VARCHAR"))}),
            Propriedade(QStringLiteral("CRM"), &TCad_Profiss::FCRM,
                        {Atributo<TTipo_Campo>(QStringLiteral("VARCHAR"))}),
        }};
    return classe;
}
