// The one random generator of the game. A 32-bit linear congruential
// generator, so that a seed and a replay give the same run on any machine.
// Nothing but the game's own draws may take numbers from it.
#pragma once

#include <cstdint>

class TRandomGenerator {
 public:
  void SetSeed(std::uint32_t s) { seed = s; }
  std::uint32_t Seed() const { return seed; }

  // A whole number in 0..n-1, for n >= 1.
  std::uint32_t Random(std::uint32_t n) {
    seed = seed * 134775813u + 1u;
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(seed) * n) >> 32);
  }

 private:
  std::uint32_t seed = 0;
};

// The game's generator; seeded once by the form at start-up.
extern TRandomGenerator RandomGenerator;

inline int Random(int n) { return static_cast<int>(RandomGenerator.Random(static_cast<std::uint32_t>(n))); }
