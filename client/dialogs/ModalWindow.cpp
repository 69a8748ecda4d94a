#include "client/dialogs/ModalWindow.h"

bool &registryShown()
{
    static bool shown = false;
    return shown;
}
