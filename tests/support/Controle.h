#pragma once

#include <QObject>
#include <QtGlobal>

// A window's control, found by its name: tests reach controls the way scripts do, not through members.
// A missing control ends the test run at once, naming it.
template <class T> T *controle(const QObject *janela, const char *nome)
{
    T *achado = janela->findChild<T *>(QString::fromLatin1(nome));
    if (!achado)
        qFatal("control '%s' of type %s not found in '%s'", nome, T::staticMetaObject.className(),
               qPrintable(janela->objectName()));
    return achado;
}
