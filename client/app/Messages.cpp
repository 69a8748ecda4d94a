/*
 * Forwards every dialog message to the installed services' showMessage.
 */
#include "client/app/Messages.h"

#include "client/app/Services.h"

bool MostraMensagem(const QString &texto, int tipo)
{
    return services().showMessage(texto, tipo);
}
