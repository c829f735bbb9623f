// What the tests of the best scores share: entries, dates, the scores of a
// table, and the zone of Central Europe with its summer time.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "records/ScoreTable.h"
#include "tests/ScopedEnv.h"

inline TScoreEntry Entry(std::int32_t score, const std::string& when, std::uint64_t frames = 100) {
  return {score, frames, when, "g" + std::to_string(score) + ".replay", ""};
}

// 10:00 UTC on a day of December 2026.
inline std::string December(int day) { return "2026-12-" + std::to_string(day) + "T10:00:00Z"; }

inline std::vector<std::int32_t> Scores(const TScoreTable& t) {
  std::vector<std::int32_t> out;
  for (const auto& e : t.Entries) out.push_back(e.Score);
  return out;
}

// The zone of Central Europe for a test's scope, with its summer time.
struct CentralEurope {
  struct Again {
    ~Again() { tzset(); }
  } again;  // after the zone is put back
  TScopedEnv zone{"TZ", "CET-1CEST,M3.5.0,M10.5.0/3"};
  CentralEurope() { tzset(); }
};

