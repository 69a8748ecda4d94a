#include "common/Language.h"
#include "updater/URenovex.h"

#include <QApplication>

namespace {

// Our own look in place of the platform's named style: dark blue.
const char *const kStyle = R"(
QWidget#Form1 { background-color: #0d1b3e; }
QLabel#Label1 { background-color: #15295c; color: #e8eefc; padding: 10px; font-size: 13pt; }
QProgressBar { background-color: #081226; border: 1px solid #2c4a8f; border-radius: 3px; color: #e8eefc;
               text-align: center; }
QProgressBar::chunk { background-color: #2f6fdb; }
QMessageBox { background-color: #0d1b3e; }
QMessageBox QLabel { color: #e8eefc; }
QPushButton { background-color: #1d3a7a; color: #e8eefc; border: 1px solid #3b64c0; padding: 4px 16px; }
QPushButton:focus { border-color: #8fb0ff; }
)";

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Renovex"));
    app.setStyleSheet(QString::fromUtf8(kStyle));

    // The system's own texts (file errors) in Portuguese when the translations are installed.
    installQtTranslations(app);

    auto *form = new TForm1(platform::systemProcesses(), &TForm1::reportFailure);
    form->show();
    return QApplication::exec();
}
