#include "session/Options.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "devices/BoardChoice.h"
#include "devices/Settings.h"
#include "shell/Practice.h"

const char* const VersionText = "zephra 0.5.0.64";

namespace {

const char* const OptionsText =
    "Usage: zephra [OPTION]...\n"
    "Without options, opens the game's window and plays. Each game played there is\n"
    "kept as a replay, with the ten best scores, in the player's data folder.\n"
    "\n"
    "  --seed N             seed the random generator with N (0..4294967295)\n"
    "  --replay FILE        take timer ticks and input from FILE (in a window: watch it)\n"
    "  --record FILE        write this run's ticks and input to FILE as it goes\n"
    "  --headless           open no window and no sound device\n"
    "  --frames N           end after the N-th game frame\n"
    "  --trace FILE         write one JSON line per game frame ('-': standard output)\n"
    "  --trace-sprites      with --trace, add the whole sprite tree to each line\n"
    "  --screenshot FILE    write the last flipped picture as a PNG at the end\n"
    "  --print-stage        print the stage script and exit\n"
    "  --export-assets DIR  write every picture and sound into DIR and exit\n"
    "  --mute               play without sound\n"
    "  --practice POINT     start each game at POINT of the stage (a name or number\n"
    "                       that --print-practice lists); the score starts at 0\n"
    "  --power N            start each game with a volley of N shots (1, 2, 3, 4, 6,\n"
    "                       8, 10 or 12); alone, a practice from the start\n"
    "  --print-practice     print the practice points of the stage and exit\n"
    "  --scale N            show the picture N times as large (1..8; as large as fits a smaller screen)\n"
    "  --fullscreen         show the picture on the whole screen\n"
    "  --rotate DEGREES     turn the picture 90 or 270 degrees clockwise, for a monitor\n"
    "                       on its side (0: upright)\n"
    "  --scores             show the best scores and exit\n"
    "  --replays            list the kept replays of games played, each with why it is\n"
    "                       kept (after a tab), and exit\n"
    "  --submit FILE        send the replay FILE to the board of best games that the\n"
    "                       settings name (board = URL), print its place, and exit\n"
    "  --name NAME          with --submit, the name it goes under (else the settings')\n"
    "  --sync-refresh       one game step per refresh of a screen near the game's 62.5 Hz: smoother, a\n"
    "                       little slower on 60 Hz\n"
    "  --help               show this text and exit\n"
    "  --version            show the version and exit\n";

// Each action's keys as the player has them.
TKeyNames NamesIn(const TSettings& keys) {
  return [&keys](const TActionRow& row) { return KeyNames(keys[row.Action]); };
}

}  // namespace

std::string UsageText(const TSettings& keys, const std::string& settingsFile, const std::string& settingsPlace,
                      const TActionTable& table) {
  std::string names;
  for (const TActionRow& row : table)
    if (*row.Name) names += (names.empty() ? "" : ", ") + std::string(row.Name);
  std::string s = OptionsText;
  s += "\nKeys" + std::string(keys == DefaultSettings(table) ? "" : " (as the settings file has them)") + ":\n";
  s += KeysPlain(KeyLines(table, TKeysKind::Play, NamesIn(keys)));
  s += "A replay in a window comes at its pace, with the viewer's keys:\n";
  s += KeysPlain(KeyLines(table, TKeysKind::Watch, NamesIn(keys)));
  s += "On the title, once games have been played, the best of them:\n";
  s += KeysPlain(KeyLines(table, TKeysKind::Title, NamesIn(keys)));
  s += "\nThe keys, pad buttons and auto-fire are the player's to choose, in\n" + settingsPlace +
       (settingsFile.empty() ? "" : " (here " + settingsFile + ")") +
       ", one line for each action changed:\n"
       "  fire = Z, Space, Button1       (keys as SDL names them, Alt+ or Shift+ one for\n"
       "                                  the keys around the game, pad buttons ButtonN)\n"
       "  autofire = 12                  (off, or 1 to 30 volleys a second)\n"
       "  focuspause = off               (on: a game pauses when its window loses the focus)\n"
       "  rotation = 90                  (0, 90 or 270: how the picture starts turned)\n"
       "  board = https://board.example/ (a board of best games: each game that ranks is\n"
       "                                  sent there, with its replay and the name below)\n"
       "  name = Ann                     (1 to 12 characters; both lines, or nothing is sent)\n"
       "The actions: " + names + ".\n";
  return s;
}

namespace {

std::uint64_t ParseNumber(const std::string& option, const std::string& text, std::uint64_t min, std::uint64_t max) {
  std::uint64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v < min || v > max)
    throw TUsageError(option + ": '" + text + "' is not a whole number from " + std::to_string(min) + " to " +
                      std::to_string(max));
  return v;
}

// Two names of one file: the same text, or, for a file that is there, the
// same file however it is reached (./a, a/../a, a link, a hard link).
bool SameFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  // The command line is UTF-8 everywhere (on Windows by the manifest).
  auto path = [](const std::string& name) { return std::filesystem::path(std::u8string(name.begin(), name.end())); };
  std::error_code error;
  return std::filesystem::equivalent(path(a), path(b), error) && !error;
}

}  // namespace

TOptions ParseOptions(const std::vector<std::string>& args) {
  TOptions o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw TUsageError(a + " needs a value");
      return args[++i];
    };
    auto path = [&]() -> std::string {
      const std::string& v = value();
      if (v.empty()) throw TUsageError(a + " needs a non-empty value");
      return v;
    };
    if (a == "--seed") o.Seed = static_cast<std::uint32_t>(ParseNumber(a, value(), 0, 4294967295u));
    else if (a == "--replay") o.Replay = path();
    else if (a == "--record") o.Record = path();
    else if (a == "--headless") o.Headless = true;
    else if (a == "--frames") o.Frames = ParseNumber(a, value(), 1, UINT64_MAX);
    else if (a == "--trace") o.Trace = path();
    else if (a == "--trace-sprites") o.TraceSprites = true;
    else if (a == "--screenshot") o.Screenshot = path();
    else if (a == "--print-stage") o.PrintStage = true;
    else if (a == "--export-assets") o.ExportAssets = path();
    else if (a == "--mute") o.Mute = true;
    else if (a == "--practice") o.Practice = path();
    else if (a == "--power") {
      const int shots = static_cast<int>(ParseNumber(a, value(), 1, 12));
      if (!VolleyLevel(shots))
        throw TUsageError("--power: no volley fires " + std::to_string(shots) +
                          " shots (it fires 1, 2, 3, 4, 6, 8, 10 or 12)");
      o.Power = shots;
    } else if (a == "--print-practice") o.PrintPractice = true;
    else if (a == "--scale") o.Scale = static_cast<int>(ParseNumber(a, value(), 1, 8));
    else if (a == "--fullscreen") o.Fullscreen = true;
    else if (a == "--rotate") {
      const std::string& v = value();
      if (v != "0" && v != "90" && v != "270")
        throw TUsageError("--rotate: '" + v + "' is not 0, 90 or 270 (degrees, clockwise)");
      o.Rotate = std::stoi(v);
    }
    else if (a == "--scores") o.Scores = true;
    else if (a == "--replays") o.Replays = true;
    else if (a == "--sync-refresh") o.SyncRefresh = true;
    else if (a == "--submit") o.Submit = path();
    else if (a == "--name") {
      std::string why;
      const auto name = CleanName(value(), why);
      if (!name) throw TUsageError("--name: " + why);
      o.Name = *name;
    }
    else if (a == "--help") o.Help = true;
    else if (a == "--version") o.Version = true;
    else throw TUsageError("unknown option '" + a + "' (try --help)");
  }
  if (o.TraceSprites && o.Trace.empty()) throw TUsageError("--trace-sprites needs --trace");
  if (!o.Name.empty() && o.Submit.empty()) throw TUsageError("--name goes with --submit (the games played go under the settings' name)");
  if (!o.Replay.empty() && !o.Record.empty() && SameFile(o.Replay, o.Record))
    throw TUsageError("--record must not overwrite the --replay file");
  if (!o.Replay.empty() && (!o.Practice.empty() || o.Power))
    throw TUsageError(std::string(o.Practice.empty() ? "--power" : "--practice") +
                      " cannot go with --replay: the replay says where its game starts");
  return o;
}

void CheckOutputs(const TOptions& o) {
  for (const std::string* path : {&o.Trace, &o.Record, &o.Screenshot}) {
    if (path->empty() || *path == "-") continue;
    const char* name = path->c_str();
    // A file that is there is opened without being cut; a new one is made
    // and taken away again.
    std::FILE* f = std::fopen(name, "r+b");
    const bool existed = f != nullptr || errno != ENOENT;
    if (!f && !existed) f = std::fopen(name, "wb");
    if (!f) throw std::runtime_error(*path + ": cannot be written");
    std::fclose(f);
    if (!existed) std::remove(name);
  }
}
