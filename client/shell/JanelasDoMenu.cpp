#include "JanelasDoMenu.h"

#include "Abertura.h"
#include "UAutorizaoProced.h"
#include "UCadProcedimentos.h"
#include "UCadProfissionais.h"
#include "UMenu.h"

namespace {
TFAutorizacaoSP *FAutorizacaoSP = nullptr;
} // namespace

void RegistraJanelas()
{
    TFMenu::abreAutorizacao() = [] { AbreModal(FAutorizacaoSP, 0, QString(), QString()); };
    TFMenu::abreProfissionais() = [](TFMenu *menu) { menu->AbreJanelaMDI<TFCadProfissionais>(); };
    TFMenu::abreProcedimentos() = [](TFMenu *menu) { menu->AbreJanelaMDI<TFCadProcedimentos>(); };
}
