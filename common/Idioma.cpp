/*
 * Makes Brazilian Portuguese the default locale and loads Qt's qtbase translations for it from
 * Qt's translations folder. A translator that fails to load is deleted and nothing is installed.
 */
#include "Idioma.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {
QLocale brasil()
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil);
}
} // namespace

void InstalaTraducoesQt(QCoreApplication &app)
{
    // Parented to app, so an installed translator lives as long as the application.
    auto *tradutor = new QTranslator(&app);
    if (tradutor->load(brasil(), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(tradutor);
    else
        delete tradutor;
}

void InstalaIdioma(QCoreApplication &app)
{
    QLocale::setDefault(brasil());
    InstalaTraducoesQt(app);
}
