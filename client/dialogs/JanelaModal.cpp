/*
 * Holds the process-wide flag returned by RegistroExibido, false until a caller sets it.
 */
#include "JanelaModal.h"

bool &RegistroExibido()
{
    static bool exibido = false;
    return exibido;
}
