#pragma once

class QApplication;

// Brazilian Portuguese whatever the machine's locale: pt-BR dates and numbers, Qt's own texts translated.
void InstalaIdioma(QApplication &app);
