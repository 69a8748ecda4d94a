#pragma once

// Plugs the child and modal windows of the other subsystems into the main window's buttons.
void RegistraJanelas();
