/*
 * Returns the version text fixed at build time by RZ_PROGRAM_VERSION.
 */
#include "client/shell/ProgramVersion.h"

QString programVersion()
{
    return QStringLiteral(RZ_PROGRAM_VERSION);
}
