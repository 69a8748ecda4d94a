#include "client/dialogs/Dialogs.h"

#include "client/app/Messages.h"
#include "client/dialogs/uConfirma.h"
#include "client/dialogs/uMsg_Erro.h"
#include "client/dialogs/uMsg_alerta.h"
#include "client/dialogs/uMsg_info.h"

#include <QApplication>

namespace {
// The windows live until the program ends.
template <typename T> void cria(T *&janela)
{
    if (janela)
        return;
    janela = new T();
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, janela, [&janela] {
        delete janela;
        janela = nullptr;
    });
}
} // namespace

void createDialogs()
{
    cria(Fmsg_alerta);
    cria(Fmsg_erro);
    cria(Fmsg_info);
    cria(FMR);
}

bool showMessageInDialogs(const QString &texto, int tipo)
{
    cria(Fmsg_alerta);
    cria(Fmsg_erro);
    cria(Fmsg_info);
    switch (tipo) {
    case MsgPergunta:
        cria(FMR);
        return FMR->Confirma(texto, QStringLiteral("NAO"));
    case MsgErro:
        Fmsg_erro->mensagem(texto);
        return false;
    case MsgAlerta:
        Fmsg_alerta->mensagem(texto, Qt::yellow);
        return false;
    case MsgInformacao:
        Fmsg_info->mensagem(texto);
        return false;
    default:
        return false;
    }
}

int askInDialogs(const QString &texto, const QString &outro)
{
    cria(FMR);
    return FMR->ConfirmaOuOutro(texto, outro);
}
