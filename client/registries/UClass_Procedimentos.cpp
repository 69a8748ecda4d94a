/*
 * Describes procedure records once, in a function-local static built on the first call: the table
 * CS_PROCEDIMENTOS, the key Loja plus Cd_Procedimento, and the grid columns. The property order
 * here sets the marshaller's field order and the key condition, LOJA before CD_PROCEDIMENTO.
 * Nm_Procedimento is the name column, 99 characters wide.
 */
#include "client/registries/UClass_Procedimentos.h"

const RecordClass &TCad_Proced::metadata()
{
    static const RecordClass kRecordClass{
        QStringLiteral("UClass_Procedimentos"),
        QStringLiteral("TCad_Proced"),
        {attribute<TNome_Tabela>(QStringLiteral("CS_PROCEDIMENTOS"))},
        {
            recordProperty(QStringLiteral("Loja"), &TCad_Proced::FLoja,
                           {attribute<TTipo_Campo>(QStringLiteral("VARCHAR")), attribute<TChaveKey>(true)},
                           {.position = 0, .width = 6}),
            recordProperty(QStringLiteral("Cd_Procedimento"), &TCad_Proced::FCd_Procedimento,
                           {attribute<TTipo_Campo>(QStringLiteral("VARCHAR")), attribute<TChaveKey>(true)},
                           {.position = 1, .width = 8}),
            recordProperty(QStringLiteral("Nm_Procedimento"), &TCad_Proced::FNm_Procedimento,
                           {attribute<TTipo_Campo>(QStringLiteral("VARCHAR"))},
                           {.position = 2, .width = 99, .isName = true}),
        },
        recordFactory<TCad_Proced>()};
    return kRecordClass;
}
