#include "client/registries/UClass_Procedimentos.h"

const TClasseRegistro &TCad_Proced::Metadados()
{
    static const TClasseRegistro classe{
        QStringLiteral("UClass_Procedimentos"),
        QStringLiteral("TCad_Proced"),
        {Atributo<TNome_Tabela>(QStringLiteral("CS_PROCEDIMENTOS"))},
        {
            Propriedade(QStringLiteral("Loja"), &TCad_Proced::FLoja,
                        {Atributo<TTipo_Campo>(QStringLiteral("VARCHAR")), Atributo<TChaveKey>(true)}),
            Propriedade(QStringLiteral("Cd_Procedimento"), &TCad_Proced::FCd_Procedimento,
                        {Atributo<TTipo_Campo>(QStringLiteral("VARCHAR")), Atributo<TChaveKey>(true)}),
            Propriedade(QStringLiteral("Nm_Procedimento"), &TCad_Proced::FNm_Procedimento,
                        {Atributo<TTipo_Campo>(QStringLiteral("VARCHAR"))}),
        }};
    return classe;
}
