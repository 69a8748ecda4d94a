#pragma once

#include <QDate>

// The computer's current date. Tests may pin it to check the agreement with the server's date.
QDate HojeNoComputador();
void DefineHojeNoComputador(const QDate &data); // an invalid date returns to the real clock
