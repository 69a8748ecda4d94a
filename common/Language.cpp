/*
 * Sets Brazilian Portuguese as the default locale for dates and numbers and installs Qt's qtbase
 * translations for that locale when they can be loaded.
 */
#include "common/Language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {
QLocale brazil()
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil);
}
} // namespace

void installQtTranslations(QCoreApplication &app)
{
    // Owned by app, so an installed translator lasts until the application ends; one that fails to
    // load is deleted at once.
    auto *translator = new QTranslator(&app);
    if (translator->load(brazil(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

void installLanguage(QCoreApplication &app)
{
    QLocale::setDefault(brazil());
    installQtTranslations(app);
}
