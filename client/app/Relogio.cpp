#include "Relogio.h"

namespace {
QDate &fixada()
{
    static QDate data;
    return data;
}
} // namespace

QDate HojeNoComputador()
{
    return fixada().isValid() ? fixada() : QDate::currentDate();
}

void DefineHojeNoComputador(const QDate &data)
{
    fixada() = data;
}
