#include "testkit/ReplayRecorder.h"

#include <cstdio>
#include <stdexcept>

#include "devices/Platform.h"

void TReplayRecorder::Add(int lag, TDXInputStates states) {
  // The game reads six states; a replay keeps those.
  states = ReplayStates(states);
  if (!replay.Runs.empty() && replay.Runs.back().Lag == lag && replay.Runs.back().States == states) {
    ++replay.Runs.back().Count;
    return;
  }
  replay.Runs.push_back({lag, 1, states});
}

void TReplayRecorder::Save(const std::string& path) const {
  const std::string tmp = path + ".part";
  std::string error;
  if (!WriteWholeFile(tmp, FormatReplay(replay), error)) {
    std::remove(tmp.c_str());
    throw std::runtime_error(path + ": cannot be written");
  }
  if (!ReplaceFileWith(tmp, path)) {
    std::remove(tmp.c_str());
    throw std::runtime_error(path + ": cannot be written");
  }
}
