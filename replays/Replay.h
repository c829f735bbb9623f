// Replay files: a seed and the timer ticks with the input held at each.
//
//   zephra-replay 2
//   program zephra 0.5.0.64
//   seed 12345
//   name Ann Lee
//   practice boss2 12
//   menu practice
//   16*3
//   16 button1
//   1 left button1
//
// Version 2 adds keyed lines between the first line and the first tick
// (program, seed, name, start, ...), and a last line cut short by an
// interrupted recording is left out. The name is whose game it is, to be
// shown; nothing else of the player who recorded it is in the file, and a
// replay watched takes nothing of theirs. Version 1 files (seed only) still read as before.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "devices/Clock.h"
#include "devices/Input.h"
#include "devices/Timer.h"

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

// Where a kept game picks its run up: on the title, just before the tick
// that starts the game. The stage is built from the seed as at the program's
// start; then the generator, the frame handler's FTimer and the timer's rate
// measurement are set to what they were, and the frames are counted on from
// Frames. That is all the game carries from one game to the next.
struct TReplayStart {
  std::uint64_t Frames = 0;    // game frames run before
  std::uint32_t Random = 0;    // the generator's state
  int FTimer = 0;              // 0..15
  TDXTimer::TMeasure Timer;
  friend bool operator==(const TReplayStart&, const TReplayStart&) = default;
};

// The format versions this program reads; it writes the last.
constexpr int ReplayVersions[] = {1, 2};
constexpr int ReplayVersion = 2;

struct TReplay {
  int Version = ReplayVersion;  // as read
  std::string Program;          // the program that wrote it, when it says
  std::optional<std::uint32_t> Seed;
  std::string Name;  // the player's (devices/PlayerName.h), "" for none
  std::optional<TReplayPractice> Practice;
  // The run's title offered the practice choice ("menu practice"): the
  // directions polled on the title move it, from Practice or the start,
  // so that the replay makes the choices the player made.
  bool PracticeMenu = false;
  std::optional<TReplayStart> Start;
  std::vector<TReplayRun> Runs;
  // The file ended inside a line (a recording cut short by a crash, a kill
  // or a power cut): that piece of a line was left out.
  bool CutShort = false;
};

// A practice game is no straight game: its score is kept out of the best.
inline bool IsPractice(const TReplay& replay) { return replay.Practice.has_value(); }

// The message is "FILE:LINE: what is wrong", or "FILE: what is wrong".
struct TReplayError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

TReplay ParseReplay(const std::string& text, const std::string& name);
TReplay ReadReplay(const std::string& path);

// The text of a replay in the current version: the keyed lines, then one
// line per run.
std::string FormatReplay(const TReplay& replay);
// The keyed lines alone (the first line among them), and one run's line;
// each ends with its line break.
std::string FormatReplayHead(const TReplay& replay);
std::string FormatReplayRun(const TReplayRun& run);
// The text of a replay with its name line set to name (none for ""): the
// line there replaced, or one put after the first line; every other byte as
// it was.
std::string SetReplayName(const std::string& text, const std::string& name);
// Only the six states the game reads.
TDXInputStates ReplayStates(TDXInputStates states);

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

// The clock of a replay: its recorded ticks one by one, each with its held
// states put on input. It starts from 0, or for a kept game from the
// milliseconds its rate measurement had run, and runs out at the replay's end.
class TReplayClock : public TClockSource {
 public:
  TReplayClock(const TReplay& replay, TReplayInput& input) : replay(replay), input(input) {}
  std::uint64_t Start() override { return now = replay.Start ? replay.Start->Timer.Elapsed : 0; }
  std::optional<std::uint64_t> Next(std::uint64_t due) override;
  // The last reading handed out.
  std::uint64_t Reading() const { return now; }

 private:
  const TReplay& replay;
  TReplayInput& input;
  std::uint64_t now = 0;
  std::size_t run = 0;        // the run the next tick comes from
  std::uint64_t taken = 0;    // ticks of it already given
};
