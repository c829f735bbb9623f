// The desktop's stores: the settings file in the system's configuration
// folder, the player's data in its data folder.
#include <cstdlib>
#include <filesystem>

#include "devices/Platform.h"
#include "platform/Platform.h"

#ifdef _WIN32
#include <stdlib.h>
#endif

std::string SettingsWhere() {
#ifdef _WIN32
  const wchar_t* appData = _wgetenv(L"APPDATA");
  if (!appData || !*appData) return {};
  return Utf8Of(std::filesystem::path(appData) / "zephra" / "settings.conf");
#else
  std::string base;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // The XDG rule: a relative path there is to be ignored.
  if (config && config[0] == '/') base = config;
  else if (const char* home = std::getenv("HOME"); home && *home) base = std::string(home) + "/.config";
  else return {};
  return base + "/zephra/settings.conf";
#endif
}

std::string SettingsPlace() {
#ifdef _WIN32
  return "%APPDATA%\\zephra\\settings.conf";
#else
  return "$XDG_CONFIG_HOME/zephra/settings.conf (~/.config/zephra/settings.conf when XDG_CONFIG_HOME is not set)";
#endif
}

TStoredSettings ReadSettings(std::FILE* err) {
  TStoredSettings stored;
  stored.Settings = LoadSettings(SettingsWhere(), err, &stored.Problems);
  return stored;
}

std::string DataFolder() { return PlayerDataFolder(); }

bool ScreenExpected() { return DisplayExpected(); }
