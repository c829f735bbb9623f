// The frame timer: raised about every millisecond from the idle loop, it
// hands the game the milliseconds since its previous tick and measures the
// tick rate. The clock it reads is given from outside: the wall clock when
// playing, a simulated one in replays and headless runs.
#pragma once

#include <cstdint>
#include <functional>

class TDXTimer {
 public:
  int Interval = 1;
  int FrameRate = 0;
  std::function<void(int LagCount)> OnTimer;

  bool Enabled() const { return enabled; }
  // Enabling starts the count: the first tick's lag is measured from here.
  void SetEnabled(bool value, std::uint64_t nowMs);

  // One pass of the idle loop with the clock reading nowMs. Returns true
  // when a tick was raised.
  bool Idle(std::uint64_t nowMs);

  // The clock reading at which the next tick is due.
  std::uint64_t NextDue() const { return lastTick + static_cast<std::uint64_t>(Interval); }

  // Where the tick-rate measurement stands after the last tick: the
  // milliseconds since it began, the ticks counted in them and the rate
  // shown. A run picked up from a kept game goes on measuring from here, so
  // that it shows the rate the whole run would have shown.
  struct TMeasure {
    std::uint64_t Elapsed = 0;
    std::uint64_t Ticks = 0;
    int Rate = 0;
    friend bool operator==(const TMeasure&, const TMeasure&) = default;
  };
  TMeasure Measure() const { return {lastTick - measureStart, ticksCounted, FrameRate}; }
  // Enables the timer with its last tick at nowMs and the measurement m;
  // nowMs must be at least m.Elapsed.
  void Resume(std::uint64_t nowMs, const TMeasure& m);

 private:
  bool enabled = false;
  std::uint64_t lastTick = 0;
  std::uint64_t measureStart = 0;
  std::uint64_t ticksCounted = 0;
};

// ticks * 1000 / ms, to the nearest integer with a half to the even neighbour.
int RateRoundedHalfEven(std::uint64_t ticks, std::uint64_t ms);
