#include "devices/input/AutoFire.h"

#include <cmath>

TAutoFireInput::TAutoFireInput(TInputSource* inner, int rate) : inner(inner) { SetRate(rate); }

void TAutoFireInput::SetRate(int rate) {
  // The game polls once a frame, every 16 ms: a press, then a release at
  // least, so two frames at the fastest.
  period = rate > 0 ? static_cast<int>(std::lround(1000.0 / (16.0 * rate))) : 0;
  if (rate > 0 && period < 2) period = 2;
  held = period ? held % period : 0;
}

TDXInputStates TAutoFireInput::Poll() {
  TDXInputStates s = inner ? inner->Poll() : TDXInputStates();
  if (period == 0) return s;
  if (!s.Contains(isButton1)) {
    held = 0;
    return s;
  }
  // Pressed at once, then again every period polls while held.
  const bool press = held == 0;
  held = (held + 1) % period;
  if (!press) s.Exclude(isButton1);
  return s;
}
