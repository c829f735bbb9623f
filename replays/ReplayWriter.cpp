#include "replays/ReplayWriter.h"

#include <stdexcept>

TReplayWriter::TReplayWriter(const std::string& path, const TReplay& head, bool exclusive, TNow now)
    : path(path), now(now ? std::move(now) : TNow([] { return TClock::now(); })) {
  if (!file.Open(path, exclusive, error)) throw std::runtime_error(path + ": " + error);
  pending = FormatReplay(head);
  lastWrite = this->now();
  WriteOut();
  if (Failed()) throw std::runtime_error(Error());
}

TReplayWriter::~TReplayWriter() {
  try {
    Close();
  } catch (const std::exception&) {
    // Whoever wanted to hear of it has called Close.
  }
}

void TReplayWriter::Add(int lag, TDXInputStates states) {
  if (Failed() || !file.IsOpen()) return;
  const TReplayRun run{lag, 1, ReplayStates(states)};
  if (hasOpen && open.Lag == run.Lag && open.States == run.States) {
    ++open.Count;
  } else {
    if (hasOpen) pending += FormatReplayRun(open);
    open = run;
    hasOpen = true;
  }
  Idle();
}

void TReplayWriter::Idle() {
  if (Failed() || !file.IsOpen() || (pending.empty() && !hasOpen)) return;
  if (now() - lastWrite >= WriteEvery) WriteOut();
}

void TReplayWriter::WriteOut() {
  // The growing run is written as it stands; a tick equal to it starts a
  // line of its own, which plays the same.
  if (hasOpen) pending += FormatReplayRun(open);
  hasOpen = false;
  lastWrite = now();
  if (pending.empty()) return;
  if (!file.Append(pending, error)) return;
  pending.clear();
  file.SyncSoon();
}

void TReplayWriter::Close() {
  if (!file.IsOpen()) {
    if (Failed()) throw std::runtime_error(Error());
    return;
  }
  if (!Failed()) WriteOut();
  std::string closeError;
  const bool closed = file.Close(closeError);
  if (!Failed() && !closed) error = closeError;
  if (Failed()) throw std::runtime_error(Error());
}
