/*
 * Splits one professional's import line into code, name and council number. Each field is cut at
 * the next ";".
 */
#include "client/registries/ProfessionalsFile.h"

#include "common/uFuncoes.h"

ProfessionalLine splitProfessionalLine(const QString &line)
{
    QString rest = line;
    QString token;
    ProfessionalLine fields;
    fields.code = SoNumeros(Apara(ExtraiToken(rest, QStringLiteral(";"), token)), false);
    fields.name = Esquerda(Apara(ExtraiToken(rest, QStringLiteral(";"), token)), 40);
    fields.crm = Esquerda(Apara(ExtraiToken(rest, QStringLiteral(";"), token)), 20);
    return fields;
}
