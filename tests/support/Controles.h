#pragma once

#include <QObject>
#include <QString>

// The control named nome (the system's control name) under raiz; nullptr when there is none, so the caller
// checks it with QVERIFY before use.
template <typename T> T *controle(QObject *raiz, const char *nome)
{
    return raiz ? raiz->findChild<T *>(QString::fromLatin1(nome)) : nullptr;
}
