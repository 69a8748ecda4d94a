#include "JanelasDoMenu.h"

#include "UMenu.h"

void RegistraJanelas() {}
