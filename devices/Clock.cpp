#include "devices/Clock.h"

#include <thread>

#ifdef ZEPHRA_TEST_HOOKS
#include "testhooks/TestHooks.h"
#else
static std::uint64_t TestHookSpeed() { return 1; }
#endif

std::uint64_t TLiveClock::Now() const {
  const Steady::time_point now = Held() ? heldSince : Steady::now();
  return TestHookSpeed() *
         static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now - start - heldFor).count());
}

std::uint64_t TLiveClock::Start() { return Now(); }

std::optional<std::uint64_t> TLiveClock::Next(std::uint64_t due) {
  if (Held()) {
    // Paused: nothing is due; only the window's keys are waited for.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return Now();
  }
  const std::uint64_t speed = TestHookSpeed();
  if (Now() < due) std::this_thread::sleep_until(start + heldFor + std::chrono::milliseconds((due + speed - 1) / speed));
  return Now();
}

void TLiveClock::Hold() {
  if (holds++ == 0) heldSince = Steady::now();
}

void TLiveClock::Release() {
  if (holds == 0) return;
  if (--holds == 0) heldFor += Steady::now() - heldSince;
}
