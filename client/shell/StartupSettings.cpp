/*
 * Loads the run's settings from the given file and applies them. Warnings for refused values are
 * shown separately, joined by newlines into one alert.
 */
#include "client/shell/StartupSettings.h"

#include "client/app/Messages.h"

ClientSettings loadStartupSettings(const QString &file)
{
    ClientSettings settings = ClientSettings::load(file);
    settings.apply();
    return settings;
}

void showSettingsWarnings(const ClientSettings &settings)
{
    if (!settings.warnings.isEmpty())
        MostraMensagem(settings.warnings.join(QLatin1Char('\n')), MsgAlerta);
}
