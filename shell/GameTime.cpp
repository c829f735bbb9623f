#include "shell/GameTime.h"

#include <cstdio>

std::string MinutesSeconds(std::uint64_t frames, bool twoDigitMinutes) {
  const std::uint64_t seconds = frames * 16 / 1000;
  char out[32];
  std::snprintf(out, sizeof out, twoDigitMinutes ? "%02llu:%02llu" : "%llu:%02llu",
                static_cast<unsigned long long>(seconds / 60), static_cast<unsigned long long>(seconds % 60));
  return out;
}
