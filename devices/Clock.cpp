#include "devices/Clock.h"

#include "devices/SdlBackend.h"

std::uint64_t TLiveClock::Start() { return SdlTicks(); }

std::optional<std::uint64_t> TLiveClock::Next(std::uint64_t due) {
  std::uint64_t now = SdlTicks();
  if (now < due) {
    SdlDelay(1);
    now = SdlTicks();
  }
  return now;
}
