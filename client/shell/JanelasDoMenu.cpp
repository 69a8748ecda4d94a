/*
 * Fills the main window's hooks with the code that opens each window. The authorization window
 * opens modally, and the registries and the report open as MDI children of the given menu. Print
 * progress becomes panel 3's text when a main window exists.
 */
#include "JanelasDoMenu.h"

#include "Abertura.h"
#include "UAutorizaoProced.h"
#include "UCadProcedimentos.h"
#include "UCadProfissionais.h"
#include "UConfiguraRDP.h"
#include "UMenu.h"
#include "uRelAutorizacoes.h"

namespace {
TFAutorizacaoSP *FAutorizacaoSP = nullptr;
} // namespace

void RegistraJanelas()
{
    TFMenu::abreAutorizacao() = [] { AbreModal(FAutorizacaoSP, 0, QString(), QString()); };
    TFMenu::abreProfissionais() = [](TFMenu *menu) { menu->AbreJanelaMDI<TFCadProfissionais>(); };
    TFMenu::abreProcedimentos() = [](TFMenu *menu) { menu->AbreJanelaMDI<TFCadProcedimentos>(); };
    TFMenu::abreRelatorio() = [](TFMenu *menu) { menu->AbreJanelaMDI<TFrelAutorizacoes>(); };
    PainelImpressao() = [](const QString &texto) {
        if (FMenu)
            FMenu->defineTextoPainel(3, texto);
    };
}
