/*
 * Takes the computer's date from the installed services, so tests can pin it.
 */
#include "Relogio.h"

#include "Services.h"

QDate HojeNoComputador()
{
    return services().today();
}
