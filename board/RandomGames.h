// Real games for the board's tests and its load tool: random play, as
// tests/Play.h makes it, of this program, cut at the end of its first game.
#pragma once

#include <cstdint>
#include <string>

#include "automation/Options.h"
#include "automation/Replay.h"
#include "board/Verify.h"
#include "tests/Play.h"

// A game of random play from seed, of up to about `frames` game frames (less
// when the ship is lost first). verdict: what it plays to.
inline std::string RandomGame(std::uint32_t seed, std::uint64_t frames, TVerdict& verdict) {
  TReplay replay = RandomPlay(seed, frames);
  replay.Program = VersionText;
  verdict = PlayFirstGame(replay);
  return verdict.Text;
}
