#include "client/dialogs/ModalWindow.h"

bool &registryShown()
{
    static bool exibido = false;
    return exibido;
}
