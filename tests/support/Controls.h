#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

// A window's control, found by its system name: tests reach controls the way scripts do, not through
// members. A missing control ends the test run at once, naming it (callers may still QVERIFY the result).
template <typename T> T *controle(const QObject *raiz, const char *nome)
{
    T *achado = raiz ? raiz->findChild<T *>(QString::fromLatin1(nome)) : nullptr;
    if (!achado)
        qFatal("control '%s' of type %s not found in '%s'", nome, T::staticMetaObject.className(),
               raiz ? qPrintable(raiz->objectName()) : "(none)");
    return achado;
}
