#pragma once

#include <QDate>

// The computer's current date, from the installed services (tests pin it to check the agreement with the
// server's date).
QDate HojeNoComputador();
