#include "Messages.h"

#include "Services.h"

bool MostraMensagem(const QString &texto, int tipo)
{
    return services().showMessage(texto, tipo);
}
