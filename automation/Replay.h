// Replay files: a seed and the timer ticks with the input held at each.
//
//   zephra-replay 1
//   seed 12345
//   16*3
//   16 button1
//   1 left button1
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "devices/Input.h"

struct TReplayRun {
  int Lag = 1;              // the tick's LagCount
  std::uint64_t Count = 1;  // equal ticks in a row
  TDXInputStates States;
  friend bool operator==(const TReplayRun&, const TReplayRun&) = default;
};

struct TReplay {
  std::optional<std::uint32_t> Seed;
  std::vector<TReplayRun> Runs;
};

// The message is "FILE:LINE: what is wrong", or "FILE: what is wrong".
struct TReplayError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

TReplay ParseReplay(const std::string& text, const std::string& name);
TReplay ReadReplay(const std::string& path);

// The text of a replay, one line per run.
std::string FormatReplay(const TReplay& replay);

// Collects ticks as they run, merging equal neighbours.
class TReplayRecorder {
 public:
  explicit TReplayRecorder(std::uint32_t seed) { replay.Seed = seed; }
  void Add(int lag, TDXInputStates states);
  const TReplay& Replay() const { return replay; }
  // Writes the file whole (through a temporary beside it); throws
  // std::runtime_error when it cannot.
  void Save(const std::string& path) const;

 private:
  TReplay replay;
};

// Input taken from the replay's current tick.
class TReplayInput : public TInputSource {
 public:
  TDXInputStates Current;
  TDXInputStates Poll() override { return Current; }
};
