// Where the frame timer's clock readings come from: the wall clock when
// playing, a simulated one in headless runs, the recorded ticks in replays.
// The game cannot tell them apart.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

class TClockSource {
 public:
  virtual ~TClockSource() = default;
  // The reading the timer is enabled at.
  virtual std::uint64_t Start() = 0;
  // The next reading to hand the timer, whose next tick is due at due;
  // nothing once the source has run out.
  virtual std::optional<std::uint64_t> Next(std::uint64_t due) = 0;
};

// Ticks of a fixed length, from 0: one game frame each at 16 ms.
class TSimulatedClock : public TClockSource {
 public:
  explicit TSimulatedClock(int stepMs = 16) : step(static_cast<std::uint64_t>(stepMs)) {}
  std::uint64_t Start() override { return now = 0; }
  std::optional<std::uint64_t> Next(std::uint64_t) override { return now += step; }

 private:
  std::uint64_t step;
  std::uint64_t now = 0;
};

// The wall clock in whole milliseconds from its start. Waiting for a due
// tick sleeps until it is due, as precisely as the system sleeps, rather
// than spinning a core. It can be held: while held it stands still, and
// once let go it goes on from where it stood, so that the game sees no time
// pass while it is paused or while its window is made anew.
class TLiveClock : public TClockSource {
 public:
  std::uint64_t Start() override;
  std::optional<std::uint64_t> Next(std::uint64_t due) override;

  // Holds nest: the clock goes on when the last hold is let go.
  void Hold();
  void Release();
  bool Held() const { return holds > 0; }

 private:
  using Steady = std::chrono::steady_clock;
  std::uint64_t Now() const;

  Steady::time_point start = Steady::now();
  Steady::duration heldFor{};  // all the time it stood still
  Steady::time_point heldSince;
  int holds = 0;
};

// The wall clock as it stands, never waited on: a browser reads it once an
// animation frame, and the frame timer's lag carries the time between. It
// can be held: it then stands at the reading it last gave, and once let go
// it goes on from there, so that a page that was paused or hidden neither
// catches up on the time it was away nor plays out, after it comes back,
// the part of a frame that was under way when it was paused.
class TFrameClock : public TClockSource {
 public:
  std::uint64_t Start() override { return Next(0).value(); }
  std::optional<std::uint64_t> Next(std::uint64_t) override {
    if (!held) last = Elapsed(std::chrono::steady_clock::now());
    return last;
  }
  void Hold() { held = true; }
  void Release() {
    if (!held) return;
    held = false;
    away = std::chrono::steady_clock::now() - start - std::chrono::milliseconds(last);
  }
  bool Held() const { return held; }

 private:
  std::uint64_t Elapsed(std::chrono::steady_clock::time_point now) const {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now - start - away).count());
  }

  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  std::chrono::steady_clock::duration away{};  // all the time it stood still
  std::uint64_t last = 0;
  bool held = false;
};
