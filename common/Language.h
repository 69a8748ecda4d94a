#pragma once

class QCoreApplication;

// Qt's own texts (file errors, standard buttons) in Brazilian Portuguese when the translations are installed.
void installQtTranslations(QCoreApplication &app);
// Brazilian Portuguese whatever the machine's locale: pt-BR dates and numbers, Qt's own texts translated.
void installLanguage(QCoreApplication &app);
