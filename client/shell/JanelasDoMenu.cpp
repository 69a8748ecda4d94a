#include "JanelasDoMenu.h"

#include "Abertura.h"
#include "UAutorizaoProced.h"
#include "UConfiguraRDP.h"
#include "UMenu.h"
#include "uRelAutorizacoes.h"

#include <QLabel>

namespace {
TFAutorizacaoSP *FAutorizacaoSP = nullptr;
} // namespace

void RegistraJanelas()
{
    TFMenu::abreAutorizacao() = [] { AbreModal(FAutorizacaoSP, 0, QString(), QString()); };
    TFMenu::abreRelatorio() = [](TFMenu *menu) { menu->AbreJanelaMDI<TFrelAutorizacoes>(); };
    PainelImpressao() = [](const QString &texto) {
        if (FMenu)
            FMenu->paineis.at(3)->setText(texto);
    };
}
