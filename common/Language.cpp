#include "common/Language.h"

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

void installQtTranslations(QCoreApplication &app)
{
    auto *tradutor = new QTranslator(&app);
    if (tradutor->load(brasil(), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(tradutor);
    else
        delete tradutor;
}

void installLanguage(QCoreApplication &app)
{
    QLocale::setDefault(brasil());
    installQtTranslations(app);
}
