#include "session/Run.h"

#include <chrono>
#include <ctime>

#include "devices/Random.h"

std::uint32_t ClockSeed() {
  return static_cast<std::uint32_t>(std::time(nullptr)) ^
         static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

// The practice named (a point, the shots of the volley), checked against
// the stage that the seed builds; none for a straight game. Throws
// TUsageError, naming it as what, for a point the stage does not have.
std::optional<TPractice> PracticeOf(std::string name, int shots, const std::string& what, std::uint32_t seed) {
  if (name.empty() && shots) name = "start";
  if (name.empty()) return std::nullopt;
  RandomGenerator.SetSeed(seed);
  const auto points = FindPracticePoints(BuildStage());
  const TPracticePoint* point = FindPracticePoint(points, name);
  if (!point) {
    std::string names;
    for (const auto& p : points) names += (names.empty() ? "" : ", ") + p.Name;
    throw TUsageError(what + ": the stage has no point '" + name + "' (it has " + names + ")");
  }
  return TPractice{*point, shots ? VolleyLevel(shots) : point->DefaultLevel()};
}

// The practice the options or the replay ask for.
std::optional<TPractice> PracticeOf(const TOptions& o, const TReplay& replay, std::uint32_t seed) {
  if (replay.Practice) return PracticeOf(replay.Practice->Point, replay.Practice->Shots, o.Replay + ": practice", seed);
  return PracticeOf(o.Practice, o.Power.value_or(0), "--practice", seed);
}

TWatchedStarts StartsOf(const TReplay& replay, const std::optional<TPractice>& practice) {
  TWatchedStarts starts;
  if (practice) {
    starts.Point = practice->Point;
    starts.Level = practice->Level;
  }
  starts.Menu = replay.PracticeMenu;
  return starts;
}

std::optional<TReplayPractice> PracticeLine(const std::optional<TPractice>& p) {
  if (!p) return std::nullopt;
  return TReplayPractice{p->Point.Name, VolleyShots(p->Level)};
}
