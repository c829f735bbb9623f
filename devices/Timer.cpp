#include "devices/Timer.h"

#include <algorithm>
#include <limits>

int RateRoundedHalfEven(std::uint64_t ticks, std::uint64_t ms) {
  if (ms == 0) return 0;
  const std::uint64_t num = ticks * 1000;
  std::uint64_t q = num / ms;
  const std::uint64_t twiceRem = 2 * (num % ms);
  if (twiceRem > ms || (twiceRem == ms && (q & 1))) ++q;
  return static_cast<int>(q);
}

void TDXTimer::SetEnabled(bool value, std::uint64_t nowMs) {
  if (value && !enabled) {
    lastTick = nowMs;
    measureStart = nowMs;
    ticksCounted = 0;
  }
  enabled = value;
}

void TDXTimer::Resume(std::uint64_t nowMs, const TMeasure& m) {
  enabled = true;
  lastTick = nowMs;
  measureStart = nowMs - m.Elapsed;
  ticksCounted = m.Ticks;
  FrameRate = m.Rate;
}

bool TDXTimer::Idle(std::uint64_t nowMs) {
  if (!enabled) return false;
  const std::uint64_t interval = static_cast<std::uint64_t>(std::max(Interval, 1));
  if (nowMs < lastTick + interval) return false;
  // A lag past what an int holds (a clock held for weeks) is handed on as
  // the most it holds: the game cuts it to 100 ms anyway.
  const int lagCount = static_cast<int>(
      std::clamp<std::uint64_t>((nowMs - lastTick) / interval, 1, std::numeric_limits<int>::max()));
  lastTick = nowMs;

  ++ticksCounted;
  if (nowMs - measureStart >= 1000) {
    FrameRate = RateRoundedHalfEven(ticksCounted, nowMs - measureStart);
    ticksCounted = 0;
    measureStart = nowMs;
  }
  if (OnTimer) OnTimer(lagCount);
  return true;
}
