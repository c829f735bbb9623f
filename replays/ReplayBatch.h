// The ticks of a replay gathered into whole lines, to be handed on at most
// about a second apart: so that what a crash, a kill or a power cut leaves
// of a recording loses at most about its last second, and the disk is
// written once a second, not once a tick. Equal neighbours are merged.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "replays/Replay.h"

class TReplayBatch {
 public:
  using TClock = std::chrono::steady_clock;
  using TNow = std::function<TClock::time_point()>;
  static constexpr auto Every = std::chrono::seconds(1);

  // now reads the wall clock (tests give their own).
  explicit TReplayBatch(TNow now = {});

  // One tick, with the states the game polled at it.
  void Add(int lag, TDXInputStates states);
  // Something gathered, and a second has passed since it was last taken.
  bool Due() const;
  // The whole lines gathered, the growing run written as it stands (a tick
  // equal to it starts a line of its own, which plays the same); the next
  // second starts now.
  std::string Take();
  // The lines not taken yet, the growing run among them.
  std::string Unwritten() const { return pending + (hasOpen ? FormatReplayRun(open) : std::string()); }

 private:
  TNow now;
  TClock::time_point last;
  std::string pending;  // whole lines not yet taken
  TReplayRun open;      // the run still growing, when hasOpen
  bool hasOpen = false;
};
