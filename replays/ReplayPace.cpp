#include "replays/ReplayPace.h"

#include <algorithm>
#include <thread>

namespace {

class TUnsleptWallClock : public TWallTime {
 public:
  TTime Now() override { return std::chrono::steady_clock::now(); }
  void SleepUntil(TTime) override {}
};

}  // namespace

TWallTime& UnsleptWallTime() {
  static TUnsleptWallClock clock;
  return clock;
}

TPacedClock::TPacedClock(std::unique_ptr<TClockSource> inner, TWallTime& wall) : inner(std::move(inner)), wall(wall) {}

std::uint64_t TPacedClock::Start() {
  last = inner->Start();
  pending.reset();
  Anchor(wall.Now(), last * 1000);
  return last;
}

void TPacedClock::Anchor(TWallTime::TTime t, std::uint64_t positionUs) {
  anchorWall = t;
  anchorUs = positionUs;
}

std::uint64_t TPacedClock::Position(TWallTime::TTime t) const {
  if (held) return heldUs;
  const auto& s = ReplaySpeeds[speed];
  const auto gone = std::max<std::int64_t>(0, std::chrono::duration_cast<TMicros>(t - anchorWall).count());
  std::uint64_t at = anchorUs + static_cast<std::uint64_t>(gone) * static_cast<std::uint64_t>(s.Num) /
                                    static_cast<std::uint64_t>(s.Den);
  // Never past the tick it waits for, never before the one it gave.
  if (pending) at = std::min(at, *pending * 1000);
  return std::max(at, last * 1000);
}

TWallTime::TTime TPacedClock::DueAt(std::uint64_t reading) const {
  const auto& s = ReplaySpeeds[speed];
  const std::uint64_t us = reading * 1000;
  if (us <= anchorUs) return anchorWall;
  return anchorWall + TMicros((us - anchorUs) * static_cast<std::uint64_t>(s.Den) / static_cast<std::uint64_t>(s.Num));
}

std::optional<std::uint64_t> TPacedClock::Next(std::uint64_t due) {
  if (!pending) {
    pending = inner->Next(due);
    if (!pending) return std::nullopt;
  }
  waiting = true;
  if (!stepping) {
    if (held) {
      wall.SleepUntil(wall.Now() + MaxWait);
      return last;
    }
    const auto at = DueAt(*pending);
    auto t = wall.Now();
    if (t < at) {
      wall.SleepUntil(std::min(at, t + std::chrono::duration_cast<TWallTime::TTime::duration>(MaxWait)));
      t = wall.Now();
      if (t < at) return last;
    }
    if (t - at > MaxLate) Anchor(t, *pending * 1000);
  }
  waiting = false;
  last = *pending;
  pending.reset();
  return last;
}

void TPacedClock::Hold() {
  if (holds++ > 0) return;
  heldUs = Position(wall.Now());
  held = true;
}

void TPacedClock::Release() {
  if (holds == 0 || --holds > 0) return;
  held = stepping = false;
  Anchor(wall.Now(), heldUs);
}

void TPacedClock::SetSpeed(std::size_t index) {
  index = std::min(index, std::size(ReplaySpeeds) - 1);
  const auto t = wall.Now();
  const std::uint64_t at = Position(t);
  speed = index;
  if (!held) Anchor(t, at);
}

void TPacedClock::StepFrame() {
  if (held) stepping = true;
}

void TPacedClock::FrameEnded() {
  if (!stepping) return;
  stepping = false;
  heldUs = last * 1000;
}
