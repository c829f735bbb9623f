// Replay files: a seed and the timer ticks with the input held at each.
//
//   zephra-replay 1
//   seed 12345
//   practice boss2 12
//   16*3
//   16 button1
//   1 left button1
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "devices/Clock.h"
#include "devices/Input.h"

struct TReplayRun {
  int Lag = 1;              // the tick's LagCount
  std::uint64_t Count = 1;  // equal ticks in a row
  TDXInputStates States;
  friend bool operator==(const TReplayRun&, const TReplayRun&) = default;
};

// A practice game: the point of the stage it starts at and the shots of
// the ship's volley.
struct TReplayPractice {
  std::string Point;
  int Shots = 1;
  friend bool operator==(const TReplayPractice&, const TReplayPractice&) = default;
};

struct TReplay {
  std::optional<std::uint32_t> Seed;
  std::optional<TReplayPractice> Practice;
  std::vector<TReplayRun> Runs;
};

// A practice game is no straight game: its score is kept out of the best.
inline bool IsPractice(const TReplay& replay) { return replay.Practice.has_value(); }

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
  void SetPractice(const TReplayPractice& practice) { replay.Practice = practice; }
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

// Keeps the last states the game polled, so that a recorded tick carries
// what the game saw.
class TRecordedInput : public TInputSource {
 public:
  explicit TRecordedInput(TInputSource* inner) : inner(inner) {}
  TDXInputStates Poll() override { return last = inner ? inner->Poll() : TDXInputStates(); }
  TDXInputStates Last() const { return last; }

 private:
  TInputSource* inner;
  TDXInputStates last;
};

// The clock of a replay: its recorded ticks one by one from 0, each with
// its held states put on input. It runs out at the replay's end.
class TReplayClock : public TClockSource {
 public:
  TReplayClock(const TReplay& replay, TReplayInput& input) : replay(replay), input(input) {}
  std::uint64_t Start() override { return now = 0; }
  std::optional<std::uint64_t> Next(std::uint64_t due) override;

 private:
  const TReplay& replay;
  TReplayInput& input;
  std::uint64_t now = 0;
  std::size_t run = 0;        // the run the next tick comes from
  std::uint64_t taken = 0;    // ticks of it already given
};
