#include "JanelasDoMenu.h"

#include "Abertura.h"
#include "UAutorizaoProced.h"
#include "UMenu.h"

namespace {
TFAutorizacaoSP *FAutorizacaoSP = nullptr;
} // namespace

void RegistraJanelas()
{
    TFMenu::abreAutorizacao() = [] { AbreModal(FAutorizacaoSP, 0, QString(), QString()); };
}
