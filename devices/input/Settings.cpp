#include "devices/Settings.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "devices/BoardChoice.h"
#include "devices/Platform.h"


namespace {

// The settings that are no keys, after the actions in the file's order.
enum TOther { AutoFireLine, FocusPauseLine, RotationLine, ScalingLine, KeepGamesLine, BoardLine, NameLine, OtherCount };
const char* const OtherNames[OtherCount] = {"autofire", "focuspause", "rotation", "scaling", "keepgames",
                                            "board",    "name"};
constexpr int KeepGamesMax = 100000;
constexpr int MaxButtons = 32;

// Strips spaces and tabs only; a string of nothing else comes back empty, since a runs up to b.
std::string Trim(const std::string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  return s.substr(a, b - a);
}

std::string Lower(std::string s) {
  // tolower is undefined for negative values, which a plain char can hold for bytes of UTF-8,
  // hence the cast to unsigned char first.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Only s is lowered, so head has to be given in lower case.
bool StartsWith(const std::string& s, const char* head) {
  const std::size_t n = std::strlen(head);
  return s.size() >= n && Lower(s.substr(0, n)) == head;
}

// A whole number from 1 to max, or 0.
int Number(const std::string& s, int max) {
  // Three digits at most keep v under 1000, so the sum below cannot overflow. As 0 also means
  // failure, a caller that accepts zero has to test for it itself.
  if (s.empty() || s.size() > 3) return 0;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
  }
  return v >= 1 && v <= max ? v : 0;
}

// Enter is what the key says on most keyboards; SDL calls it Return.
std::string KeyText(const TKeyChord& k) {
  return std::string(k.Alt ? "Alt+" : "") + (k.Shift ? "Shift+" : "") +
         (k.Code == SDLK_RETURN ? "Enter" : SDL_GetKeyName(k.Code));
}

std::string ActionList(const TActionTable& table) {
  std::string s;
  for (const TActionRow& row : table)
    if (*row.Name) s += std::string(row.Name) + ", ";
  for (const char* o : OtherNames) s += std::string(o) + (o == OtherNames[OtherCount - 1] ? "" : ", ");
  return s;
}

// A key as the file names it, "Alt+" and "Shift+" before it in any order;
// its code 0 when SDL knows no such key.
TKeyChord ParseChord(std::string name, std::string* bare = nullptr) {
  TKeyChord k;
  for (bool more = true; more;) {
    more = false;
    if (StartsWith(name, "alt+")) {
      k.Alt = more = true;
      name = Trim(name.substr(4));
    } else if (StartsWith(name, "shift+")) {
      k.Shift = more = true;
      name = Trim(name.substr(6));
    }
  }
  k.Code = Lower(name) == "enter" ? SDLK_RETURN : SDL_GetKeyFromName(name.c_str());
  if (bare) *bare = name;
  return k;
}

// Each key of a list as the table gives it, resolved.
TActionKeys DefaultKeys(const TActionRow& row) {
  TActionKeys keys;
  for (const std::string& name : DefaultKeyNames(row)) {
    if (StartsWith(name, "button")) keys.Buttons.push_back(Number(name.substr(6), 99));
    else keys.Keys.push_back(ParseChord(name));
  }
  return keys;
}

std::string AutoFireText(int rate) { return rate ? std::to_string(rate) + " a second" : "off"; }

// The value of a line that is no keys; false, with what the player is told,
// for one it cannot take.
bool TakeOther(TOther which, const std::string& value, TSettings& s, std::string& fault) {
  const std::string v = Lower(value);
  switch (which) {
    case AutoFireLine: {
      const int rate = v == "off" ? 0 : Number(value, AutoFireMax);
      if (rate == 0 && v != "off") {
        fault = "autofire is off or a number of volleys a second from 1 to " + std::to_string(AutoFireMax) +
                ", not '" + value + "'; keeping " + AutoFireText(s.AutoFire);
        return false;
      }
      s.AutoFire = rate;
      return true;
    }
    case FocusPauseLine:
      if (v != "on" && v != "off") {
        fault = "focuspause is on or off, not '" + value + "'; keeping " + (s.FocusPause ? "on" : "off");
        return false;
      }
      s.FocusPause = v == "on";
      return true;
    case RotationLine: {
      const int degrees = value == "0" ? 0 : Number(value, 270);
      if ((degrees == 0 && value != "0") || !IsRotation(degrees)) {
        fault = "rotation is 0, 90 or 270 (degrees clockwise), not '" + value + "'; keeping " +
                std::to_string(s.Rotation);
        return false;
      }
      s.Rotation = degrees;
      return true;
    }
    case ScalingLine:
      if (v != "smooth" && v != "whole") {
        fault = "scaling is smooth or whole, not '" + value + "'; keeping " +
                (s.Scaling == TScaling::Whole ? "whole" : "smooth");
        return false;
      }
      s.Scaling = v == "whole" ? TScaling::Whole : TScaling::Smooth;
      return true;
    case KeepGamesLine: {
      int games = 0;
      const bool digits = !value.empty() && value.size() <= 6 &&
                          value.find_first_not_of("0123456789") == std::string::npos;
      if (digits) games = std::stoi(value);
      if (games < 1 || games > KeepGamesMax) {
        fault = "keepgames is a number of games from 1 to " + std::to_string(KeepGamesMax) + ", not '" + value +
                "'; keeping " + std::to_string(s.KeepGames);
        return false;
      }
      s.KeepGames = games;
      return true;
    }
    case BoardLine:
    case NameLine: {
      std::string why;
      const auto taken = which == BoardLine ? CheckBoardAddress(value, why) : CleanName(value, why);
      if (!taken) {
        fault = why + ", not '" + value + "'; games are not sent to the board";
        return false;
      }
      (which == BoardLine ? s.Board : s.Name) = *taken;
      return true;
    }
    case OtherCount: break;
  }
  return false;
}

}  // namespace

TSettings DefaultSettings(const TActionTable& table) {
  TSettings s;
  for (const TActionRow& row : table) s[row.Action] = DefaultKeys(row);
  return s;
}

int Matches(const TActionKeys& keys, int code, bool alt, bool shift) {
  int best = -1;
  for (const TKeyChord& k : keys.Keys)
    if (k.Code == code && (alt || !k.Alt) && (shift || !k.Shift)) best = std::max(best, int(k.Alt) + int(k.Shift));
  return best;
}

const char* ActionName(TAction a, const TActionTable& table) { return RowOf(table, a).Name; }

std::vector<std::string> KeyNames(const TActionKeys& keys) {
  std::vector<std::string> names;
  for (const auto& k : keys.Keys) names.push_back(KeyText(k));
  for (int b : keys.Buttons) names.push_back("Button" + std::to_string(b));
  return names;
}

std::string KeysText(const TActionKeys& keys) {
  std::string s;
  for (const std::string& n : KeyNames(keys)) s += (s.empty() ? "" : ", ") + n;
  return s.empty() ? "none" : s;
}

// Falls back to the first pad button when there are no keys, and to an empty string when there is
// neither.
std::string FirstKeyName(const TActionKeys& keys) {
  if (!keys.Keys.empty()) return KeyText(keys.Keys.front());
  if (!keys.Buttons.empty()) return "Button" + std::to_string(keys.Buttons.front());
  return {};
}

std::string ShownKey(const TActionKeys& keys) {
  static const std::pair<int, const char*> Arrows[] = {
      {SDLK_UP, "↑"}, {SDLK_DOWN, "↓"}, {SDLK_LEFT, "←"}, {SDLK_RIGHT, "→"}};
  for (const TKeyChord& k : keys.Keys)
    for (const auto& [code, sign] : Arrows)
      if (k.Code == code && !k.Alt && !k.Shift) return sign;
  static const std::pair<const char*, const char*> Short[] = {
      {"Escape", "Esc"}, {"PageUp", "PgUp"}, {"PageDown", "PgDn"}};
  std::string name = FirstKeyName(keys);
  for (const auto& [from, to] : Short)
    if (name.size() >= std::strlen(from) && name.compare(name.size() - std::strlen(from), std::string::npos, from) == 0)
      name = name.substr(0, name.size() - std::strlen(from)) + to;
  return name;
}

TSettings ParseSettings(const std::string& text, const std::string& name, std::vector<std::string>& problems,
                        const TActionTable& table) {
  TSettings s = DefaultSettings(table);
  int givenOn[ActionCount + OtherCount] = {};  // the line each action or other setting was set on
  int lineNo = 0;
  for (std::size_t from = 0; from < text.size();) {
    const std::size_t end = std::min(text.find('\n', from), text.size());
    std::string raw = text.substr(from, end - from);
    from = end + 1;
    ++lineNo;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    if (lineNo == 1 && raw.rfind("\xEF\xBB\xBF", 0) == 0) raw.erase(0, 3);  // a byte-order mark from Notepad
    const std::string line = Trim(raw);
    if (line.empty() || line[0] == '#') continue;
    const std::string at = name + ":" + std::to_string(lineNo) + ": ";
    const auto eq = line.find('=');
    if (eq == std::string::npos) {
      problems.push_back(at + "expected 'ACTION = KEY, KEY, ...'; the line is left out");
      continue;
    }
    const std::string action = Lower(Trim(line.substr(0, eq)));
    const std::string value = Trim(line.substr(eq + 1));
    int index = -1;
    for (const TActionRow& row : table)
      if (*row.Name && action == row.Name) index = static_cast<int>(row.Action);
    for (int o = 0; o < OtherCount; ++o)
      if (action == OtherNames[o]) index = ActionCount + o;
    if (index < 0) {
      problems.push_back(at + "unknown action '" + Trim(line.substr(0, eq)) + "' (the actions are " + ActionList(table) +
                         "); the line is left out");
      continue;
    }
    if (givenOn[index]) {
      problems.push_back(at + action + " was given on line " + std::to_string(givenOn[index]) +
                         " already; this line is left out");
      continue;
    }
    givenOn[index] = lineNo;

    if (index >= ActionCount) {
      std::string fault;
      if (!TakeOther(static_cast<TOther>(index - ActionCount), value, s, fault)) problems.push_back(at + fault);
      continue;
    }

    const TAction a = static_cast<TAction>(index);
    const bool gameAction = RowOf(table, a).When == TWhen::Game;
    TActionKeys keys;
    std::string fault;
    // The keys between commas; a comma at the end closes the last.
    for (std::size_t from = 0; fault.empty() && from < value.size();) {
      const std::size_t comma = std::min(value.find(',', from), value.size());
      const std::string word = Trim(value.substr(from, comma - from));
      from = comma + 1;
      if (word.empty()) {
        fault = "an empty key between commas";
      } else if (StartsWith(word, "button") && Number(word.substr(6), 99)) {
        const int b = Number(word.substr(6), 99);
        if (b > MaxButtons) fault = "no pad has button " + std::to_string(b) + " (1 to 32)";
        else if (std::find(keys.Buttons.begin(), keys.Buttons.end(), b) != keys.Buttons.end())
          fault = "'" + word + "' given twice";
        else keys.Buttons.push_back(b);
      } else {
        std::string keyName;
        const TKeyChord k = ParseChord(word, &keyName);
        if (k.Code == SDLK_UNKNOWN) fault = "unknown key '" + keyName + "'";
        else if (k.Code == SDLK_ESCAPE) fault = "Escape quits the game and does nothing else";
        else if ((k.Alt || k.Shift) && gameAction)
          fault = "'" + word + "': " + action +
                  " takes keys without Alt or Shift (they are for the keys around the game: pause, fullscreen, ...)";
        else if (std::find(keys.Keys.begin(), keys.Keys.end(), k) != keys.Keys.end())
          fault = "'" + word + "' given twice";
        else keys.Keys.push_back(k);
      }
    }
    if (fault.empty() && !value.empty() && value.back() == ',') fault = "an empty key after the last comma";
    if (fault.empty() && keys.Keys.empty() && keys.Buttons.empty()) fault = action + " has no key";
    if (!fault.empty()) {
      problems.push_back(at + fault + "; keeping " + action + " on " + KeysText(s[a]));
      continue;
    }
    s[a] = keys;
  }
  return s;
}

TSettings LoadSettings(const std::string& path, std::FILE* err, std::vector<std::string>* told) {
  if (path.empty()) return DefaultSettings();
  const std::filesystem::path file(std::u8string(path.begin(), path.end()));
  std::error_code ec;
  const auto status = std::filesystem::status(file, ec);
  if (status.type() == std::filesystem::file_type::not_found) return DefaultSettings();
  std::string text, error;
  if (ec || std::filesystem::is_directory(status) || !ReadWholeFile(path, text, error)) {
    const std::string line = path + ": cannot be read (" +
                             (std::filesystem::is_directory(status) ? "a folder" : ec ? ec.message() : error) +
                             "); playing with the default keys";
    std::fprintf(err, "zephra: %s\n", line.c_str());
    if (told) told->push_back(line);
    return DefaultSettings();
  }
  return TellSettings(text, path, err, told);
}

TSettings TellSettings(const std::string& text, const std::string& name, std::FILE* err,
                       std::vector<std::string>* told) {
  std::vector<std::string> problems;
  TSettings s = ParseSettings(text, name, problems);
  for (const auto& p : problems) std::fprintf(err, "zephra: %s\n", p.c_str());
  if (told) told->insert(told->end(), problems.begin(), problems.end());
  return s;
}
