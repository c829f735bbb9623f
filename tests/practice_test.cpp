// Practice: the points found in the stage script, and a game started at
// each of them against a straight game that reached the same line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "background/U_Back.h"
#include "devices/Random.h"
#include "player/U_Player.h"
#include "shell/Practice.h"
#include "shell/UnitForm.h"
#include "testkit/HeadlessGame.h"

namespace {

using Script = std::vector<std::string>;

int ChildrenOfClass(const TSprite* parent, const std::string& cls) {
  int n = 0;
  for (const TSprite* s : parent->ChildList()) n += cls == s->ClassName();
  return n;
}

// ---------------------------------------------------------------------------
// Points of small scripts

struct Expected {
  std::string Name;
  int Line;
  int FTime;
  std::int64_t Frames;
  int Level;
};

std::vector<Expected> Summary(const Script& script) {
  std::vector<Expected> out;
  for (const auto& p : FindPracticePoints(script)) out.push_back({p.Name, p.Line, p.FTime, p.Frames, p.DefaultLevel()});
  return out;
}

void PrintTo(const Expected& e, std::ostream* os) {
  *os << "{" << e.Name << ", line " << e.Line << ", FTime " << e.FTime << ", frames " << e.Frames << ", level "
      << e.Level << "}";
}
bool operator==(const Expected& a, const Expected& b) {
  return std::tie(a.Name, a.Line, a.FTime, a.Frames, a.Level) == std::tie(b.Name, b.Line, b.FTime, b.Frames, b.Level);
}

TEST(PracticePoints, SectionsOfSmallScripts) {
  struct Case {
    const char* what;
    Script script;
    std::vector<Expected> points;
  };
  const Case cases[] = {
      {"a long pause, a boss, what follows the boss, missiles beginning and ending",
       {"time,10", "TEne11,1,1", "time,600", "TEne12,1,1", "time,5", "TEneB1", "time,20", "wait,TEneB1", "time,30",
        "TEne21", "TEne41", "time,1", "TEne41", "time,3", "TEne31", "time,2"},
       // TEne11 runs in frame 11, TEne12 in 611 (held 599 before it: the
       // lead of 120 is taken), the boss in 616 (held 4), the wait in 636,
       // lets go in 637; "time,30" in 638, TEne21 with the first missile in
       // 668, the second missile in 669, TEne31 in 672.
       {{"start", 0, 0, 0, 1},
        {"cubes", 3, 120, 611 - 1 - 120, 1},
        {"boss1", 5, 4, 616 - 1 - 4, 1},
        {"missiles+crates", 9, 29, 668 - 1 - 29, 1},
        {"fighters", 14, 2, 672 - 1 - 2, 1}}},
      {"a pause under 500 frames cuts nothing; one over it does",
       {"TEne11", "time,499", "TEne21", "time,500", "TEne21", "time,1"},
       {{"start", 0, 0, 0, 1}, {"crates", 4, 120, 1000 - 1 - 120, 1}}},
      {"boss fights: a boss after a wait that let go goes on with the fight; names met again are numbered; "
       "the volley grows with each item before the point, up to level 8",
       {"Pow", "Pow", "Pow", "Pow", "Pow", "Pow", "Pow", "Pow", "Pow", "TEne11", "time,10", "TEneB1", "time,1",
        "wait,TEneB1", "time,1", "TEneB1", "TEne31", "time,1", "wait,TEneB1", "time,5", "TEne12", "time,1", "TEneB2",
        "time,3", "wait,TEneB2", "time,2", "TEne11", "time,1", "TEneB1", "wait,TEneB1", "time,7"},
       // Frames: the items and TEne11 in 1, the boss in 11, the wait in 12,
       // lets go in 13, "time,1" in 14, the boss and TEne31 in 15, the wait
       // in 16, "time,5" in 18, TEne12 in 23, TEneB2 in 24, its wait in 27,
       // "time,2" in 29, TEne11 in 31, TEneB1 and its wait in 32.
       {{"start", 0, 0, 0, 1},
        {"boss1", 11, 9, 11 - 1 - 9, 8},
        {"cubes", 20, 4, 23 - 1 - 4, 8},
        {"boss2", 22, 0, 24 - 1, 8},
        {"cubes-2", 26, 1, 31 - 1 - 1, 8},
        {"boss1-2", 28, 0, 32 - 1, 8}}},
      {"lines that run in the frame of the first enemy belong to its point",
       {"TEne11", "time,600", "TEne31", "TEne31", "TEne41", "time,2", "TEne41", "time,2", "TEne41", "time,9"},
       {{"start", 0, 0, 0, 1}, {"missiles+fighters", 2, 120, 601 - 1 - 120, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Summary(c.script), c.points);
  }
}

TEST(PracticePoints, RefusesAScriptThatNeverEndsAFrame) {
  EXPECT_THROW(FindPracticePoints({"TEne11", "time,0"}), std::runtime_error);
  EXPECT_THROW(FindPracticePoints({}), std::runtime_error);
}

TEST(PracticePoints, ByNameOrNumber) {
  const auto points = FindPracticePoints({"TEne11", "time,600", "TEneB1", "time,1", "wait,TEneB1", "time,1"});
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(FindPracticePoint(points, "start"), &points[0]);
  EXPECT_EQ(FindPracticePoint(points, "boss1"), &points[1]);
  EXPECT_EQ(FindPracticePoint(points, "2"), &points[1]);
  for (const char* none : {"3", "0", "02", "Boss1", "", "boss"}) EXPECT_EQ(FindPracticePoint(points, none), nullptr) << none;
}

TEST(PracticePoints, VolleysByTheirShots) {
  for (int level = 1; level <= 8; ++level) EXPECT_EQ(VolleyLevel(VolleyShots(level)), level);
  for (int shots : {0, 5, 7, 9, 11, 13}) EXPECT_EQ(VolleyLevel(shots), 0) << shots;
}

// The stage the game builds: its points follow what the player meets, the
// same for every seed.
TEST(PracticePoints, TheStagesPoints) {
  std::vector<std::string> names;
  for (std::uint32_t seed : {1u, 5u, 4000000000u}) {
    RandomGenerator.SetSeed(seed);
    const auto points = FindPracticePoints(BuildStage());
    std::vector<std::string> these;
    for (const auto& p : points) these.push_back(p.Name);
    if (names.empty()) names = these;
    EXPECT_EQ(these, names) << "seed " << seed;
  }
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.front(), "start");
  EXPECT_EQ(names.back(), "boss2");
  EXPECT_EQ(std::count(names.begin(), names.end(), "boss1"), 1);
  // The first boss comes once alone, then twice more in company.
  EXPECT_NE(std::find(names.begin(), names.end(), "boss1-3"), names.end());
}

// ---------------------------------------------------------------------------
// A practice game against a straight one

// A strip or cloud as the player sees it.
struct BackView {
  std::string Class, Picture;
  double X, Y, AnimPos;
  int Z;
  friend bool operator==(const BackView&, const BackView&) = default;
};

void PrintTo(const BackView& b, std::ostream* os) {
  *os << b.Class << " " << b.Picture << " (" << b.X << ", " << b.Y << ") z " << b.Z << " anim " << b.AnimPos;
}

// An enemy or item as it came in (shots are not followed: the practice
// keeps its enemies, which fire): its class and place after its first move.
struct Arrival {
  std::string Class;
  double X, Y;
  friend bool operator==(const Arrival&, const Arrival&) = default;
};

void PrintTo(const Arrival& a, std::ostream* os) { *os << a.Class << " (" << a.X << ", " << a.Y << ")"; }

// What a frame of play leaves that a practice must match.
struct FrameView {
  int FCounter, FTime;
  bool wait;
  int hai, haicount;
  std::uint32_t Generator;
  std::vector<BackView> Background;
  std::vector<Arrival> Arrivals;  // since the frame before
};

std::vector<BackView> Background(const TForm1& form) {
  std::vector<BackView> out;
  for (const TSprite* s : form.BackSprite->ChildList()) {
    const auto* image = dynamic_cast<const TImageSprite*>(s);
    out.push_back({s->ClassName(), image->Image() ? image->Image()->Name : "", s->X, s->Y, image->AnimPos, s->Z()});
  }
  return out;
}

// The game from a seed, through the title into play.
struct Game : THeadlessGame {
  explicit Game(std::uint32_t seed, const TPracticePoint* point = nullptr) {
    form->FormCreate(seed, 0);
    if (point) form->OnGameStart = [this, point] { StartPractice(*form, *point, point->DefaultLevel()); };
    Start();
  }

  // One frame of play without input; what came into the engine since the
  // last frame is noted, and with sweep, taken away at once, as if it had
  // been shot down the moment it came.
  FrameView Frame(bool sweep) {
    Tick({});
    FrameView v = View();
    // What is there after the frame's dead pass and was not after the last
    // one came in this frame: a sprite freed before may leave its address
    // to a new one only in a later frame.
    std::set<const TSprite*> now;
    for (TSprite* s : form->MyEngine->Engine->ChildList()) {
      if (s == form->Player || s == form->BackSprite || dynamic_cast<TBulletSprite*>(s)) continue;
      now.insert(s);
      if (!previous.count(s)) v.Arrivals.push_back({s->ClassName(), s->X, s->Y});
      if (sweep) s->Dead();
    }
    if (sweep) {
      form->MyEngine->Dead();
      now.clear();
    }
    previous = std::move(now);
    return v;
  }
  FrameView View() const {
    const TForm1& f = *form;
    return {f.FCounter, f.FTime, f.wait, f.hai, f.haicount, RandomGenerator.Seed(), Background(f), {}};
  }

  std::set<const TSprite*> previous;
};

// How long after a point's start its play is compared: up to the first
// wait, which the straight game below lets go at once and the practice
// only when its boss is shot down.
constexpr int Compared = 300;

TEST(PracticeGame, EachPointStartsAsAStraightGameThatReachedItsLine) {
  constexpr std::uint32_t seed = 5;
  RandomGenerator.SetSeed(seed);
  const auto points = FindPracticePoints(BuildStage());

  // One straight game, every enemy and item gone the frame it came: what
  // it holds when each point begins, and in the frames after.
  std::vector<FrameView> atStart;
  std::vector<std::vector<FrameView>> after(points.size());
  {
    Game straight(seed);
    ASSERT_EQ(GameState, gsPlay);
    std::int64_t frame = 0;
    for (std::size_t n = 0; n < points.size(); ++n) {
      const TPracticePoint& p = points[n];
      ASSERT_GE(p.Frames, frame) << p.Name;
      while (frame < p.Frames) {
        straight.Frame(true);
        ++frame;
      }
      ASSERT_EQ(straight.form->FCounter, p.Line) << p.Name;
      atStart.push_back(straight.View());
      for (int k = 0; k < Compared && (n + 1 == points.size() || frame < points[n + 1].Frames); ++k, ++frame)
        after[n].push_back(straight.Frame(true));
    }
  }

  for (std::size_t n = 0; n < points.size(); ++n) {
    const TPracticePoint& p = points[n];
    SCOPED_TRACE(p.Name);
    Game practice(seed, &p);
    ASSERT_EQ(GameState, gsPlay);
    const FrameView start = practice.View();
    EXPECT_EQ(start.FCounter, atStart[n].FCounter);
    EXPECT_EQ(start.FTime, atStart[n].FTime);
    EXPECT_EQ(start.wait, atStart[n].wait);
    EXPECT_EQ(start.hai, atStart[n].hai);
    EXPECT_EQ(start.haicount, atStart[n].haicount);
    EXPECT_EQ(start.Generator, atStart[n].Generator);
    EXPECT_EQ(start.Background, atStart[n].Background);
    EXPECT_EQ(Score, 0);
    EXPECT_EQ(practice.form->Player->FShot, p.DefaultLevel());
    EXPECT_EQ(practice.form->MyEngine->Engine->Count(), 2) << "the background and the ship only";

    int arrivals = 0;
    for (std::size_t k = 0; k < after[n].size(); ++k) {
      const FrameView v = practice.Frame(false);
      const FrameView& s = after[n][k];
      SCOPED_TRACE("frame " + std::to_string(k + 1) + " of the practice");
      ASSERT_EQ(v.Arrivals, s.Arrivals);
      ASSERT_EQ(v.Background, s.Background);
      ASSERT_EQ(std::tie(v.FCounter, v.FTime, v.wait, v.hai, v.haicount, v.Generator),
                std::tie(s.FCounter, s.FTime, s.wait, s.hai, s.haicount, s.Generator));
      arrivals += static_cast<int>(v.Arrivals.size());
      if (v.wait) break;
    }
    // The comparison reached the point's own enemies.
    EXPECT_GT(arrivals, 0);
  }
}

// From the start with the volley it has anyway, a practice is the straight
// game itself.
TEST(PracticeGame, FromTheStartItIsTheStraightGame) {
  RandomGenerator.SetSeed(9);
  const auto points = FindPracticePoints(BuildStage());
  std::vector<FrameView> straight;
  {
    Game g(9);
    for (int k = 0; k < 400; ++k) straight.push_back(g.Frame(false));
  }
  Game practice(9, &points.front());
  for (int k = 0; k < 400; ++k) {
    const FrameView v = practice.Frame(false);
    ASSERT_EQ(v.Arrivals, straight[k].Arrivals) << k;
    ASSERT_EQ(v.Background, straight[k].Background) << k;
    ASSERT_EQ(v.Generator, straight[k].Generator) << k;
  }
}

TEST(PracticeGame, TheVolleyChosen) {
  RandomGenerator.SetSeed(3);
  const auto points = FindPracticePoints(BuildStage());
  const TPracticePoint& boss2 = points.back();
  THeadlessGame g;
  g.form->FormCreate(3, 0);
  g.form->OnGameStart = [&] { StartPractice(*g.form, boss2, VolleyLevel(2)); };
  g.Start();
  ASSERT_EQ(g.form->FCounter, boss2.Line);
  EXPECT_EQ(g.form->Player->FShot, 2);
  TDXInputStates fire;
  fire.Include(isButton1);
  g.Tick(fire);
  EXPECT_EQ(ChildrenOfClass(g.form->MyEngine->Engine, "TMyBulletSprite"), 2);
}

}  // namespace
