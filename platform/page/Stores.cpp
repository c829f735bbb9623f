// The page's stores: the settings in the browser's local storage, which
// the options screen writes back line by line as the desktop writes its
// file (and which the player may also fill from the page's console,
// localStorage.setItem("zephra/settings.conf", "fire = C")); the player's
// data in a folder of the program's memory file system, which the page's
// own storage keeps from one visit to the next where it can.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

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

// Keeps text under key; false where the page's storage is refused or full.
EM_JS(int, KeepText, (const char* key, const char* text), {
  try {
    window.localStorage.setItem(UTF8ToString(key), UTF8ToString(text));
    return 1;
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

// The local storage is quick and the page has one thread: written at once,
// the text there read again first, as the desktop reads its file.
void AddSettingsStore(TSessionHost& host) {
  auto trouble = std::make_shared<std::string>();
  host.SaveSettings = [trouble](const TSettings& s, const std::vector<std::string>& names) {
    char* held = StoredText(StorageKey);
    const std::string text = held ? held : "";
    std::free(held);
    if (KeepText(StorageKey, RewriteSettings(text, s, names).c_str())) {
      trouble->clear();
      return;
    }
    if (trouble->empty()) std::fprintf(stderr, "zephra: %s: the settings cannot be kept\n", SettingsWhere().c_str());
    *trouble = "the page's storage is refused or full";
  };
  host.SettingsTrouble = [trouble] { return *trouble; };
}

bool ScreenExpected() { return true; }
