#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

// A window's control, found by its system name: tests reach controls the way scripts do, not through
// members. A missing control ends the test run at once, naming it (callers may still QVERIFY the result).
template <typename T> T *control(const QObject *root, const char *name)
{
    T *found = root ? root->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    if (!found)
        qFatal("control '%s' of type %s not found in '%s'", name, T::staticMetaObject.className(),
               root ? qPrintable(root->objectName()) : "(none)");
    return found;
}
