/*
 * Creates the four message windows on demand and routes message kinds and three-button questions
 * to them. create() builds a window only while its global pointer is null. It also arranges for
 * that window to be deleted when the application is about to quit.
 */
#include "client/dialogs/Dialogs.h"

#include "client/app/Messages.h"
#include "client/dialogs/uConfirma.h"
#include "client/dialogs/uMsg_Erro.h"
#include "client/dialogs/uMsg_alerta.h"
#include "client/dialogs/uMsg_info.h"

#include <QApplication>

namespace {
// The windows live until the program ends.
template <typename T> void create(T *&window)
{
    if (window)
        return;
    window = new T();
    // The lambda holds a reference to the global pointer, so the pointer is reset after the delete
    // and create() can build the window again.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, window, [&window] {
        delete window;
        window = nullptr;
    });
}
} // namespace

void createDialogs()
{
    create(Fmsg_alerta);
    create(Fmsg_erro);
    create(Fmsg_info);
    create(FMR);
}

bool showMessageInDialogs(const QString &text, int kind)
{
    // The alert, error and information windows are created before any dispatch, even for a
    // question.
    create(Fmsg_alerta);
    create(Fmsg_erro);
    create(Fmsg_info);
    switch (kind) {
    case MsgPergunta:
        create(FMR);
        // "NAO" is the answer passed to Confirma as the default.
        return FMR->Confirma(text, QStringLiteral("NAO"));
    case MsgErro:
        Fmsg_erro->mensagem(text);
        return false;
    case MsgAlerta:
        Fmsg_alerta->mensagem(text, Qt::yellow);
        return false;
    case MsgInformacao:
        Fmsg_info->mensagem(text);
        return false;
    default:
        return false;
    }
}

int askInDialogs(const QString &text, const QString &other)
{
    create(FMR);
    return FMR->ConfirmaOuOutro(text, other);
}
