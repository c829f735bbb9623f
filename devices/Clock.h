// Where the frame timer's clock readings come from: the wall clock when
// playing, a simulated one in headless runs, the recorded ticks in replays.
// The game cannot tell them apart.
#pragma once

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

// The wall clock in milliseconds. Waiting for a due tick sleeps a
// millisecond at a time rather than spinning a core.
class TLiveClock : public TClockSource {
 public:
  std::uint64_t Start() override;
  std::optional<std::uint64_t> Next(std::uint64_t due) override;
};
