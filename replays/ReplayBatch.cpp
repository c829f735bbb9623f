#include "replays/ReplayBatch.h"

TReplayBatch::TReplayBatch(TNow clock) : now(clock ? std::move(clock) : TNow([] { return TClock::now(); })) {
  last = now();
}

void TReplayBatch::Add(int lag, TDXInputStates states) {
  const TReplayRun run{lag, 1, ReplayStates(states)};
  if (hasOpen && open.Lag == run.Lag && open.States == run.States) {
    ++open.Count;
    return;
  }
  if (hasOpen) pending += FormatReplayRun(open);
  open = run;
  hasOpen = true;
}

bool TReplayBatch::Due() const { return (!pending.empty() || hasOpen) && now() - last >= Every; }

std::string TReplayBatch::Take() {
  if (hasOpen) pending += FormatReplayRun(open);
  hasOpen = false;
  last = now();
  std::string out;
  out.swap(pending);
  return out;
}
