/*
 * Sets Brazilian Portuguese as the default locale. It installs Qt's qtbase translation for it when
 * that file loads from Qt's translations folder; a translator that fails to load is deleted.
 */
#include "Idioma.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

void InstalaIdioma(QApplication &app)
{
    const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
    QLocale::setDefault(brasil);
    const QString pasta = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const QString &nome : {QStringLiteral("qtbase")}) {
        auto *tradutor = new QTranslator(&app);
        if (tradutor->load(brasil, nome, QStringLiteral("_"), pasta))
            app.installTranslator(tradutor);
        else
            delete tradutor;
    }
}
