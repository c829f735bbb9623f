#include "devices/input/SettingValues.h"

#include <cctype>
#include <optional>

#include "devices/BoardChoice.h"

namespace {

constexpr int KeepGamesMax = 100000;

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A whole number from least to most, written in digits alone; -1 when it
// is none.
int Whole(const std::string& s, int least, int most) {
  if (s.empty() || s.size() > 6 || s.find_first_not_of("0123456789") != std::string::npos) return -1;
  const int v = std::stoi(s);
  return v >= least && v <= most ? v : -1;
}

std::string RateText(int rate) { return rate ? std::to_string(rate) : "off"; }

// A rate of volleys a second, or off.
bool TakeRate(const char* name, const std::string& value, int& rate, std::string& fault) {
  const int v = Lower(value) == "off" ? 0 : Whole(value, 1, AutoFireMax);
  if (v < 0) {
    fault = std::string(name) + " is off or a number of volleys a second from 1 to " + std::to_string(AutoFireMax) +
            ", not '" + value + "'; keeping " + (rate ? std::to_string(rate) + " a second" : "off");
    return false;
  }
  rate = v;
  return true;
}

bool TakeSwitch(const char* name, const std::string& value, bool& on, std::string& fault) {
  const std::string v = Lower(value);
  if (v != "on" && v != "off") {
    fault = std::string(name) + " is on or off, not '" + value + "'; keeping " + OnOff(on);
    return false;
  }
  on = v == "on";
  return true;
}

// One of two words.
bool TakeWord(const char* name, const std::string& value, const char* first, const char* second, bool& isSecond,
              std::string& fault) {
  const std::string v = Lower(value);
  if (v != first && v != second) {
    fault = std::string(name) + " is " + first + " or " + second + ", not '" + value + "'; keeping " +
            (isSecond ? second : first);
    return false;
  }
  isSecond = v == second;
  return true;
}

bool TakeNumber(const char* name, const char* what, const std::string& value, int least, int most, int& to,
                std::string& fault) {
  const int v = Whole(value, least, most);
  if (v < 0) {
    fault = std::string(name) + " is " + what + " from " + std::to_string(least) + " to " + std::to_string(most) +
            ", not '" + value + "'; keeping " + std::to_string(to);
    return false;
  }
  to = v;
  return true;
}

bool TakeBoardChoice(const std::string& value, std::string& to,
                     std::optional<std::string> (*check)(const std::string&, std::string&), std::string& fault) {
  std::string why;
  const auto taken = check(value, why);
  if (!taken) {
    fault = why + ", not '" + value + "'; games are not sent to the board";
    return false;
  }
  to = *taken;
  return true;
}

const std::vector<TOtherSetting> Table = {
    {"autofire", [](const std::string& v, TSettings& s, std::string& f) { return TakeRate("autofire", v, s.AutoFire, f); },
     [](const TSettings& s) { return RateText(s.AutoFire); }},
    {"touchautofire",
     [](const std::string& v, TSettings& s, std::string& f) { return TakeRate("touchautofire", v, s.TouchAutoFire, f); },
     [](const TSettings& s) { return RateText(s.TouchAutoFire); }},
    {"focuspause",
     [](const std::string& v, TSettings& s, std::string& f) { return TakeSwitch("focuspause", v, s.FocusPause, f); },
     [](const TSettings& s) { return OnOff(s.FocusPause); }},
    {"volume",
     [](const std::string& v, TSettings& s, std::string& f) {
       return TakeNumber("volume", "a share of the full volume", v, 0, 100, s.Volume, f);
     },
     [](const TSettings& s) { return std::to_string(s.Volume); }},
    {"sound",
     [](const std::string& v, TSettings& s, std::string& f) {
       bool on = !s.Mute;
       if (!TakeSwitch("sound", v, on, f)) return false;
       s.Mute = !on;
       return true;
     },
     [](const TSettings& s) { return OnOff(!s.Mute); }},
    {"scale",
     [](const std::string& v, TSettings& s, std::string& f) {
       return TakeNumber("scale", "how many times the picture's size the window is,", v, 1, 8, s.Scale, f);
     },
     [](const TSettings& s) { return std::to_string(s.Scale); }},
    {"screen",
     [](const std::string& v, TSettings& s, std::string& f) {
       return TakeWord("screen", v, "window", "full", s.Fullscreen, f);
     },
     [](const TSettings& s) { return std::string(s.Fullscreen ? "full" : "window"); }},
    {"rotation",
     [](const std::string& v, TSettings& s, std::string& f) {
       const int degrees = Whole(v, 0, 270);
       if (degrees < 0 || !IsRotation(degrees)) {
         f = "rotation is 0, 90 or 270 (degrees clockwise), not '" + v + "'; keeping " + std::to_string(s.Rotation);
         return false;
       }
       s.Rotation = degrees;
       return true;
     },
     [](const TSettings& s) { return std::to_string(s.Rotation); }},
    {"scaling",
     [](const std::string& v, TSettings& s, std::string& f) {
       bool whole = s.Scaling == TScaling::Whole;
       if (!TakeWord("scaling", v, "smooth", "whole", whole, f)) return false;
       s.Scaling = whole ? TScaling::Whole : TScaling::Smooth;
       return true;
     },
     [](const TSettings& s) { return std::string(s.Scaling == TScaling::Whole ? "whole" : "smooth"); }},
    {"syncrefresh",
     [](const std::string& v, TSettings& s, std::string& f) { return TakeSwitch("syncrefresh", v, s.SyncRefresh, f); },
     [](const TSettings& s) { return OnOff(s.SyncRefresh); }},
    {"keepgames",
     [](const std::string& v, TSettings& s, std::string& f) {
       return TakeNumber("keepgames", "a number of games", v, 1, KeepGamesMax, s.KeepGames, f);
     },
     [](const TSettings& s) { return std::to_string(s.KeepGames); }},
    // A board and a name send the player's games; the name is also the
    // one the next best score is offered under.
    {"board", [](const std::string& v, TSettings& s, std::string& f) { return TakeBoardChoice(v, s.Board, CheckBoardAddress, f); },
     [](const TSettings& s) { return s.Board; }},
    {"name", [](const std::string& v, TSettings& s, std::string& f) { return TakeBoardChoice(v, s.Name, CleanName, f); },
     [](const TSettings& s) { return s.Name; }},
};

}  // namespace

const std::vector<TOtherSetting>& OtherSettings() { return Table; }

std::string OnOff(bool on) { return on ? "on" : "off"; }
