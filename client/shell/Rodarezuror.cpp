#include "client/dialogs/Dialogs.h"
#include "client/reports/ProgramReportJob.h"
#include "client/serverlink/UCM.h"
#include "client/shell/ClientServices.h"
#include "client/shell/ProgramVersion.h"
#include "client/shell/StartupSettings.h"
#include "client/shell/UMenu.h"
#include "common/Language.h"
#include "common/platform/FileReplace.h"
#include "common/platform/FontConfig.h"

#include <QApplication>
#include <QScreen>

#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    // For installers and support: the built-in version, without a display or a window.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("Rodarezuror %s\n", qPrintable(programVersion()));
        return 0;
    }
    // Read while the application connects to the display; the main window's first texts need it.
    platform::FontConfigLoad fontConfig;
    // Installed for the whole run: it outlives the application object and every window.
    ClientServices clientServices;
    installServices(&clientServices);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Rodarezuror"));
    installLanguage(app);
    // An update that had to move this program's file aside left the old one behind.
    platform::removeReplaceLeftovers(QCoreApplication::applicationFilePath());

    const ClientSettings settings = loadStartupSettings(ClientSettings::fileBesideExecutable());

    TClientModule1 dataModule(settings.serverAddress());
    // Connected while the main window is made, so that the server has taken the connection by the first call.
    dataModule.Conexao.connectAhead();
    fontConfig.wait();
    // Before the main window: the login that follows may depend on the values refused.
    showSettingsWarnings(settings);
    TFMenu menu;
    FMenu = &menu;
    menu.configuredCardPrefix = settings.cardPrefix;
    // Without a window manager "maximized" means nothing; start from the screen's size.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        menu.setGeometry(screen->availableGeometry());
    menu.showMaximized();
    ProgramReportJob reports(&menu);
    // The message windows wait for the start-up login: the login window is what the operator waits for, and a
    // message shown during the login makes its window then.
    QObject::connect(&menu, &TFMenu::startupLoginDone, &menu, [] { createDialogs(); });

    const int exitCode = services().programEnding() ? 0 : QApplication::exec();
    FMenu = nullptr;
    return exitCode;
}
