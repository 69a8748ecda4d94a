/*
 * Supplies the Windows names for the tests that end programs by name, where every name carries
 * ".exe". Apaga rows match only the exact case, while KillTask rows ignore case. A longer name is
 * spared in both.
 */
#include "tests/support/NamedPrograms.h"

#include <QCoreApplication>
#include <QDir>

namespace namedprograms {

QString sleeper()
{
    // The sleeper is looked for beside the test executable itself.
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("rz_sleeper.exe"));
}

// Every Windows program is named with its ".exe".
QList<EndsByNameRow> endsByNameRows()
{
    return {
        {"Apaga exact name", QStringLiteral("_app.exe"), false, QStringLiteral("_app.exe"), true},
        {"Apaga other case is spared", QStringLiteral("_app.exe"), false, QStringLiteral("_APP.EXE"), false},
        {"Apaga prefix is spared", QStringLiteral("_app2.exe"), false, QStringLiteral("_app.exe"), false},
        {"KillTask any case", QStringLiteral("_app.exe"), true, QStringLiteral("_APP.EXE"), true},
        {"KillTask mixed case", QStringLiteral("_app.exe"), true, QStringLiteral("_ApP.eXe"), true},
        {"KillTask prefix is spared", QStringLiteral("_app2.exe"), true, QStringLiteral("_APP.exe"), false},
    };
}

LongName longName()
{
    // Both fields hold the same 34-character file name, since here the name already ends in .exe.
    return {QStringLiteral("_nome_bem_comprido_de_programa.exe"),
            QStringLiteral("_nome_bem_comprido_de_programa.exe")};
}

QString programFile(const QString &stem)
{
    // e.g. "_app" becomes "_app.exe".
    return stem + QStringLiteral(".exe");
}

} // namespace namedprograms
