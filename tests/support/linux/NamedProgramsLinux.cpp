#include "tests/support/NamedPrograms.h"

namespace namedprograms {

QString sleeper()
{
    return QStringLiteral("/bin/sleep");
}

// A Linux program has no ".exe": the name asked for matches it with ".exe" or without.
QList<EndsByNameRow> endsByNameRows()
{
    return {
        {"Apaga exact with .exe mapped", QStringLiteral("_app"), false, QStringLiteral("_app.exe"), true},
        {"Apaga exact name", QStringLiteral("_app"), false, QStringLiteral("_app"), true},
        {"Apaga other case is spared", QStringLiteral("_app"), false, QStringLiteral("_APP.exe"), false},
        {"Apaga executable named .exe", QStringLiteral("_win.exe"), false, QStringLiteral("_win.exe"), true},
        {"Apaga prefix is spared", QStringLiteral("_app2"), false, QStringLiteral("_app.exe"), false},
        {"KillTask any case", QStringLiteral("_app"), true, QStringLiteral("_APP.EXE"), true},
        {"KillTask mixed case no .exe", QStringLiteral("_app"), true, QStringLiteral("_ApP"), true},
        {"KillTask prefix is spared", QStringLiteral("_app2"), true, QStringLiteral("_APP.exe"), false},
        {"KillTask .exe upper on .exe file", QStringLiteral("_win.exe"), true, QStringLiteral("_WIN.EXE"),
         true},
    };
}

// The kernel's short name keeps 15 characters; the match must use the whole file name.
LongName longName()
{
    return {QStringLiteral("_nome_bem_comprido"), QStringLiteral("_nome_bem_comprido.exe")};
}

QString programFile(const QString &stem)
{
    return stem;
}

} // namespace namedprograms
