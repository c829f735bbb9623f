// Replays watched at the game's pace: the recorded ticks are handed to the
// game as real time passes, each when the wall clock has gone its LagCount
// on since the one before (scaled by the speed). The game sees the same
// readings as from the bare replay clock, so it plays the same; only when
// they come changes. Headless runs use the bare clock, as fast as the
// machine allows.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "devices/Clock.h"

// The wall clock read as it stands, never slept on: a browser's frame ends
// where a program with a loop of its own would sleep.
TWallTime& UnsleptWallTime();

// A speed as a fraction of the recorded pace.
struct TReplaySpeed {
  int Num = 1, Den = 1;
  friend bool operator==(const TReplaySpeed&, const TReplaySpeed&) = default;
};
inline constexpr TReplaySpeed ReplaySpeeds[] = {{1, 4}, {1, 2}, {1, 1}, {2, 1}, {4, 1}, {8, 1}};
inline constexpr std::size_t NormalSpeed = 2;

class TPacedClock : public TClockSource {
 public:
  // Events are handled at least this often while a tick is waited for.
  static constexpr auto MaxWait = std::chrono::milliseconds(10);
  // Further behind than this (the machine stalled, or cannot draw that
  // fast), the pace starts afresh from where the replay stands rather than
  // hurrying to catch up.
  static constexpr auto MaxLate = std::chrono::milliseconds(100);

  explicit TPacedClock(std::unique_ptr<TClockSource> inner, TWallTime& wall = SystemWallTime());

  std::uint64_t Start() override;
  // The next recorded reading once it is due; until then (and while held)
  // the last one again, at which the timer does not tick.
  std::optional<std::uint64_t> Next(std::uint64_t due) override;

  // Holding stops the replay where it stands; letting go goes on from there.
  // Holds nest, as the clock's do: a window made anew while paused lets go
  // of its own hold only.
  void Hold() override;
  void Release() override;
  bool Held() const { return held; }
  // One of ReplaySpeeds, by index; Faster and Slower go one along and stop
  // at either end.
  void SetSpeed(std::size_t index);
  std::size_t SpeedIndex() const { return speed; }
  void Faster() { SetSpeed(speed + 1); }
  void Slower() { SetSpeed(speed == 0 ? 0 : speed - 1); }
  // While held: the ticks come at once until the next game frame has ended
  // (the loop says so by FrameEnded), then it is held again.
  void StepFrame();
  void FrameEnded();
  // The replay's own clock: the last reading handed out.
  std::uint64_t Reading() const { return last; }
  // The reading fetched from the inner clock and not handed out yet: the
  // tick it made ready (a replay clock puts its states on the input then).
  std::optional<std::uint64_t> Pending() const { return pending; }
  // The last Next handed nothing new out: the tick was not due, or the
  // clock is held. A caller that must not block (a browser's frame) stops
  // there until its next turn.
  bool Waiting() const { return waiting; }

 private:
  using TMicros = std::chrono::microseconds;
  // Where the replay stands at wall time t, in microseconds of its clock.
  std::uint64_t Position(TWallTime::TTime t) const;
  TWallTime::TTime DueAt(std::uint64_t reading) const;
  void Anchor(TWallTime::TTime t, std::uint64_t positionUs);

  std::unique_ptr<TClockSource> inner;
  TWallTime& wall;
  std::optional<std::uint64_t> pending;  // the next recorded reading, fetched
  std::uint64_t last = 0;
  TWallTime::TTime anchorWall;
  std::uint64_t anchorUs = 0;  // the replay's position at anchorWall
  std::uint64_t heldUs = 0;    // and where it was held
  std::size_t speed = NormalSpeed;
  bool held = false;
  int holds = 0;
  bool stepping = false;
  bool waiting = false;
};
