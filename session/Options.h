// The command line. The game itself takes none; these are for replays,
// scaling, tests and benchmarks, and never change what a bare run does.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "devices/Settings.h"

struct TOptions {
  std::optional<std::uint32_t> Seed;
  std::string Replay;
  std::string Record;
  bool Headless = false;
  std::optional<std::uint64_t> Frames;
  std::string Trace;
  bool TraceSprites = false;
  std::string Screenshot;
  bool PrintStage = false;
  std::string ExportAssets;
  bool Mute = false;
  // A practice game: the point of the stage it starts at (a name or a
  // number of --print-practice) and the shots of the ship's volley.
  std::string Practice;
  std::optional<int> Power;
  bool PrintPractice = false;
  int Scale = 1;
  bool Fullscreen = false;
  // The picture turned clockwise for a monitor on its side (0, 90, 270);
  // unset, the settings say.
  std::optional<int> Rotate;
  bool Scores = false;
  bool Replays = false;
  bool SyncRefresh = false;
  // A replay sent to the settings' board by hand, under Name (else the
  // settings' name).
  std::string Submit;
  std::string Name;
  bool Help = false;
  bool Version = false;
};

// A bad option or value; the message is the one line shown.
struct TUsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

TOptions ParseOptions(const std::vector<std::string>& args);

// Makes sure, before the game starts, that the files the run writes at its
// end (trace, recording, screenshot) can be written; throws
// std::runtime_error "PATH: cannot be written" otherwise. Leaves nothing behind.
void CheckOutputs(const TOptions& options);
// What --help says: the options, then the keys as the player has them and
// where the settings file that changes them is, as the system's rules put
// it and as it is here (devices/Actions.h).
std::string UsageText(const TSettings& keys, const std::string& settingsFile, const std::string& settingsPlace,
                      const TActionTable& table = GameActions());
extern const char* const VersionText;
