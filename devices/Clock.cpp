#include "devices/Clock.h"

#include <thread>

#ifdef ZEPHRA_TEST_HOOKS
#include "testhooks/TestHooks.h"
#else
static std::uint64_t TestHookSpeed() { return 1; }
#endif

std::uint64_t TWallClock::Now() const {
  const Steady::time_point now = Held() ? heldSince : Steady::now();
  return TestHookSpeed() *
         static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now - start - heldFor).count());
}

TWallClock::Steady::time_point TWallClock::When(std::uint64_t ms) const {
  const std::uint64_t speed = TestHookSpeed();
  return start + heldFor + std::chrono::milliseconds((ms + speed - 1) / speed);
}

void TWallClock::Hold() {
  if (holds++ == 0) heldSince = Steady::now();
}

void TWallClock::Release() {
  if (holds == 0) return;
  if (--holds == 0) heldFor += Steady::now() - heldSince;
}

void TLiveClock::WaitFor(std::uint64_t due) {
  if (!Held() && Now() < due) std::this_thread::sleep_until(When(due));
}

std::optional<std::uint64_t> TLiveClock::Next(std::uint64_t due) {
  WaitFor(due);
  return Now();
}
