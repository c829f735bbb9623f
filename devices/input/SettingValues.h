// The player's settings that are no keys (auto-fire, the volume, the
// picture, the games kept, the name ...): each its name in the settings
// file, how its value reads there, and how it is written back.
#pragma once

#include <string>
#include <vector>

#include "devices/Settings.h"

struct TOtherSetting {
  const char* Name;
  // Takes the file's value into s; false, with what the player is told
  // ("autofire is off or ...; keeping 12"), for one it cannot take.
  bool (*Take)(const std::string& value, TSettings& s, std::string& fault);
  // The value as the file writes it.
  std::string (*Text)(const TSettings& s);
};

// Every one of them, in the order the file names them.
const std::vector<TOtherSetting>& OtherSettings();

// "" or "on"/"off" and the like, for the values themselves.
std::string OnOff(bool on);
