#pragma once

#include <QString>

// The program's built-in version, compared with the one the server expects at login. Defined in
// ProgramVersion.cpp, built with the project's version (RZ_PROGRAM_VERSION); the Windows end-to-end run links
// the same program with the next version, the one its stand-in server announces.
QString programVersion();
