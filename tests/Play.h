// What the tests hand the game as input: a set of held states, and random
// play as a player and a machine give it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <random>

#include "devices/Input.h"
#include "replays/Replay.h"

inline TDXInputStates States(std::initializer_list<TDXInputState> list) {
  TDXInputStates s;
  for (TDXInputState st : list) s.Include(st);
  return s;
}

// Random play: held keys change often, most ticks are 16 ms, some are the
// live clock's 1 ms ticks or longer, a few are stalls. The ship dies now and
// then and fire starts the next game.
inline TReplay RandomPlay(std::uint32_t seed, std::uint64_t frames) {
  std::mt19937 r(seed);
  auto chance = [&](double p) { return std::uniform_real_distribution<>(0, 1)(r) < p; };
  TReplay replay;
  replay.Seed = static_cast<std::uint32_t>(r());
  replay.Runs = {{16, 3, {}}, {16, 1, States({isButton1})}};
  const int lags[] = {16, 16, 16, 1, 5, 17, 33, 50};
  const int stalls[] = {120, 400, 2000};
  double n = 0;
  while (n < static_cast<double>(frames)) {
    TDXInputStates held;
    for (auto s : {isUp, isDown, isLeft, isRight, isButton1, isButton2})
      if (chance(s == isButton1 ? 0.5 : 0.25)) held.Include(s);
    const int lag = chance(0.9) ? lags[r() % 8] : stalls[r() % 3];
    const std::uint64_t count = 1 + r() % 89;
    replay.Runs.push_back({lag, count, held});
    n += lag >= 16 ? static_cast<double>(count) : static_cast<double>(lag * count) / 16.0;
  }
  return replay;
}
