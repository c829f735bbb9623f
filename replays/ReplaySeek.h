// Going to any frame of a replay: the run is made again on a form of its
// own, from the start of the file, and its ticks are run as fast as the
// machine goes up to the end of the chosen frame, drawing that frame alone. Forward, a position just
// runs on. The game keeps no state that could be copied aside and put back
// (its sprites point at each other and at the form), so no snapshot is
// taken: playing the file again is exact by construction, and fast enough.
// Drawing is some nine tenths of a frame's work, so with the frames on the
// way left undrawn 60,000 frames (16 minutes of play) run in a quarter of a
// second of one core here, where drawing each takes near five.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "devices/Display.h"
#include "devices/Sound.h"
#include "replays/Replay.h"
#include "shell/GameLoop.h"
#include "shell/UnitForm.h"

// What every game start of a run does besides the game's own (a practice
// game's point and volley); nothing for a straight game.
using TGameStart = std::function<void(TForm1& form)>;

class TReplayPosition {
 public:
  // A fresh run of replay seeded with seed, on the display and sound device
  // given (which whoever watches keeps quiet while it runs on); nothing has
  // run yet. The form is Form1 until the position is destroyed, and there is
  // only one form at a time: destroy the old position before making a new
  // one. Throws as the form's creation does.
  TReplayPosition(const TReplay& replay, std::uint32_t seed, TDXDraw& display, TDXSound& sound,
                  const TGameStart& gameStart = {});
  ~TReplayPosition();
  TReplayPosition(const TReplayPosition&) = delete;
  TReplayPosition& operator=(const TReplayPosition&) = delete;

  // Runs ticks until game frame `frame` has ended, or the replay's end;
  // returns the frame it stands at. Only that frame is drawn (and flipped):
  // the frames before it run quiet. fetched: a reading that a clock wrapped
  // around this position's (a paced one) took from it and never handed to
  // the timer; it is run first.
  std::uint64_t RunTo(std::uint64_t frame, std::optional<std::uint64_t> fetched = std::nullopt);
  // The game frames run so far (a kept game counts from its run's).
  std::uint64_t Frame() const { return frame; }
  // The replay's last tick has run.
  bool Ended() const { return ended; }
  // The last frame run was drawn: the picture is that frame's.
  bool Drawn() const { return drawn; }
  TForm1& Form() { return *form; }
  // The replay's clock, standing where the position does: a clock wrapped
  // around it plays on from here.
  TReplayClock& Clock() { return clock; }
  // The states the replay holds at its current tick, and those the game
  // polled last (what a recording of the run kept at each tick).
  TDXInputStates Held() const { return input.Current; }
  TDXInputStates Polled() const { return polled.Last(); }
  // Runs at the end of every game frame, with its number.
  std::function<void(std::uint64_t frame)> OnFrame;

 private:
  TReplayInput input;
  TRecordedInput polled{&input};
  std::unique_ptr<TForm1> form;
  TReplayClock clock;
  TGameLoop loop;
  std::uint64_t frame = 0;
  bool ended = false;
  bool drawn = true;
};

// Goes to frame `frame` from position `at` (none: from nothing): forward it
// runs on, back it makes the run anew. Returns the position standing there,
// or at the replay's last frame when it ends before, with that frame drawn.
std::unique_ptr<TReplayPosition> SeekReplay(std::unique_ptr<TReplayPosition> at, const TReplay& replay,
                                            std::uint32_t seed, std::uint64_t frame, TDXDraw& display,
                                            TDXSound& sound, const TGameStart& gameStart = {});
