// A replay gathered in memory as a test plays, written whole at the end:
// what tests and benchmarks record their runs with. (The program's own
// recordings stream to their file as they go: replays/ReplayWriter.h.)
#pragma once

#include <cstdint>
#include <string>

#include "replays/Replay.h"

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
