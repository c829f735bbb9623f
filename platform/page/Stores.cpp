// The page's stores: the settings in the browser's local storage, which
// the player fills from the page's console
// (localStorage.setItem("zephra/settings.conf", "fire = C")); the player's
// data in a folder of the program's memory file system, which the page's
// own storage keeps from one visit to the next where it can.
#include <emscripten.h>

#include <cstdlib>

#include "devices/Platform.h"
#include "platform/Platform.h"

namespace {

constexpr const char* StorageKey = "zephra/settings.conf";

// The text the page keeps under key, or nil; a page whose storage is
// refused (a private window, a sandbox, Node) has none.
EM_JS(char*, StoredText, (const char* key), {
  try {
    const text = window.localStorage.getItem(UTF8ToString(key));
    return text === null ? 0 : stringToNewUTF8(text);
  } catch (e) {
    return 0;
  }
});

}  // namespace

std::string SettingsWhere() { return std::string("localStorage:") + StorageKey; }

std::string SettingsPlace() { return std::string("the page's local storage, under the key ") + StorageKey; }

TStoredSettings ReadSettings(std::FILE* err) {
  TStoredSettings stored;
  char* text = StoredText(StorageKey);
  if (!text) return stored;
  stored.Settings = TellSettings(text, SettingsWhere(), err, &stored.Problems);
  std::free(text);
  return stored;
}

std::string DataFolder() { return PlayerDataFolder(); }

bool ScreenExpected() { return true; }
