#pragma once

#include <QObject>
#include <QString>

// The control named nome under raiz, found as the operator's window holds it; nullptr when there is none, so
// the caller checks it with QVERIFY before use.
template <typename T> T *controle(QObject *raiz, const char *nome)
{
    return raiz->findChild<T *>(QString::fromLatin1(nome));
}
