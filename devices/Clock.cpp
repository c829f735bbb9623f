#include "devices/Clock.h"

#include <algorithm>
#include <thread>

#include "devices/Display.h"

#ifdef ZEPHRA_TEST_HOOKS
#include "testhooks/TestHooks.h"
#else
static std::uint64_t TestHookSpeed() { return 1; }
#endif

namespace {

class TSystemWallTime final : public TWallTime {
 public:
  TTime Now() override { return std::chrono::steady_clock::now(); }
  void SleepUntil(TTime t) override { std::this_thread::sleep_until(t); }
};

}  // namespace

TWallTime& SystemWallTime() {
  static TSystemWallTime system;
  return system;
}

std::uint64_t TWallClock::Now() const {
  const Steady::time_point now = Held() ? heldSince : time.Now();
  return TestHookSpeed() *
         static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now - start - heldFor).count());
}

TWallClock::Steady::time_point TWallClock::When(std::uint64_t ms) const {
  const std::uint64_t speed = TestHookSpeed();
  // Rounds up so that the reading has reached ms on waking: at speed 4, ms 10 gives 3 real ms and
  // a reading of 12, where 2 would read only 8.
  return start + heldFor + std::chrono::milliseconds((ms + speed - 1) / speed);
}

void TWallClock::Hold() {
  if (holds++ == 0) heldSince = time.Now();
}

void TWallClock::Release() {
  if (holds == 0) return;
  if (--holds == 0) heldFor += time.Now() - heldSince;
}

void TLiveClock::WaitFor(std::uint64_t due) {
  const std::uint64_t until = std::max(due, expected);
  if (!Held() && Now() < until) time.SleepUntil(When(until));
}

std::optional<std::uint64_t> TLiveClock::Next(std::uint64_t due) {
  WaitFor(due);
  const std::uint64_t now = Now();
  // A tick before the frame's, passed while asleep, comes at its own
  // reading; the frame's tick reads the clock as it stands.
  behind = !Held() && due < expected && due < now;
  return behind ? due : now;
}

TRefreshClock::TRefreshClock(const TDXDraw& display, bool presentWaits, double refreshHz, TWallTime& time)
    : display(display),
      presentWaits(presentWaits),
      period(static_cast<std::int64_t>(1e9 / refreshHz + 0.5)),
      time(time) {}

std::uint64_t TRefreshClock::Start() {
  lastRefresh = time.Now();
  flipsSeen = display.Flips();
  return now = 0;
}

void TRefreshClock::WaitFor(std::uint64_t) {
  // One wait for each reading: when the loop has already waited for this tick, the WaitFor inside
  // Next must not wait for another refresh. Next clears the flag.
  if (waited) return;
  waited = true;
  const bool presented = display.Flips() != flipsSeen;
  flipsSeen = display.Flips();
  if (presentWaits && presented) {
    lastRefresh = time.Now();  // the present came back at a refresh
    return;
  }
  TWallTime::TTime due = lastRefresh + period;
  if (time.Now() > due + period) due = time.Now();  // far behind: no catching up
  time.SleepUntil(due);
  // Keeps the planned time, not the time of waking, so that small oversleeps do not add up.
  lastRefresh = due;
}

std::optional<std::uint64_t> TRefreshClock::Next(std::uint64_t due) {
  WaitFor(due);
  waited = false;
  return now += 16;
}
