#pragma once

#include "client/app/ClientSettings.h"

// The settings of this run, read from file and installed (ClientSettings::apply).
ClientSettings loadStartupSettings(const QString &file);

// Names the values of the settings file that were not valid, once, in one alert; the program goes on with
// their defaults. Nothing is shown when every value was taken.
void showSettingsWarnings(const ClientSettings &settings);
