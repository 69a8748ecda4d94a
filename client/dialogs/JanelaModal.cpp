#include "JanelaModal.h"

#include <QCoreApplication>

namespace {
bool encerrando = false;

std::function<void()> &acaoDeEncerramento()
{
    static std::function<void()> acao;
    return acao;
}
} // namespace

bool &RegistroExibido()
{
    static bool exibido = false;
    return exibido;
}

void EncerraPrograma()
{
    encerrando = true;
    if (acaoDeEncerramento())
        acaoDeEncerramento()();
    else
        QCoreApplication::exit(0);
}

void DefineAcaoDeEncerramento(std::function<void()> acao)
{
    acaoDeEncerramento() = std::move(acao);
}

bool ProgramaEncerrando()
{
    return encerrando;
}

void ReiniciaEncerramento()
{
    encerrando = false;
}
