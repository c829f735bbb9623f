// The stage script: how its lines place enemies and hold the script, and
// the stage that start-up builds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "devices/Random.h"
#include "enemies/U_Ene.h"
#include "shell/UnitForm.h"
#include "sprites/U_Sub.h"
#include "testkit/HeadlessGame.h"

namespace {

using Script = std::vector<std::string>;

// The interpreter with a small script of the test's own, run as the play
// frame runs it: the script step, then the count-down of FTime.
class StageTest : public ::testing::Test {
 protected:
  // Gives a test an engine to start from. Tests that loop over cases call NewEngine again
  // themselves, so the sprites of one case do not count in the next.
  StageTest() { scene.NewEngine(); }

  // Resets the line counter, the time hold and the wait hold along with the script. A hold left
  // from an earlier script would delay the new one, and a leftover counter would start it in the
  // middle.
  void Load(Script script) {
    form().Fscene = std::move(script);
    form().FCounter = 0;
    form().FTime = 0;
    form().wait = false;
    form().wait_n.clear();
  }
  // The count-down follows the script step, so the frame that reads a time line is already the
  // first frame of its hold: "time,5" leaves FTime at 4 when Step returns. Sprites do not move or
  // leave here, as scene.Frame is not called.
  void Step() {
    form().StageStep();
    if (form().FTime > 0) --form().FTime;
  }
  TForm1& form() { return *scene.form; }
  int CountOf(const std::string& cls) {
    int n = 0;
    for (TSprite* s : scene.Root()->ChildList()) n += cls == s->ClassName();
    return n;
  }
  // The play frames (from 1) in which a sprite of the class was placed.
  std::vector<int> PlacementFrames(const std::string& cls, int frames) {
    std::vector<int> at;
    for (int f = 1; f <= frames; ++f) {
      const int before = CountOf(cls);
      Step();
      // A frame that places several sprites is listed once per sprite, so three placements in
      // frame 5 give 5, 5, 5. This relies on a net rise in the count, which holds because Step
      // runs no sprite frame that could remove one.
      for (int k = CountOf(cls) - before; k > 0; --k) at.push_back(f);
    }
    return at;
  }

  THeadlessGame scene;
};

// A missing, empty or unreadable coordinate falls back to the default of its class, separately for
// x and y: "TEne12,,-30" keeps x at 100 but takes y from the line. Fields after the third change
// nothing, as the TEneB2 case shows.
TEST_F(StageTest, EachWordPlacesItsClassAtTheGivenOrDefaultPosition) {
  struct Case {
    const char* line;
    const char* cls;
    double x, y;
  };
  const Case cases[] = {
      {"TEne11", "TEne11", 100, -16},
      {"TEne12", "TEne12", 100, -16},
      {"TEne13", "TEne13", 100, -16},
      {"TEne21", "TEne21", 100, -16},
      {"TEne22", "TEne22", 100, -16},
      {"TEne23", "TEne23", 100, -16},
      {"TEne31", "TEne31", 100, -16},
      {"TEne41", "TEne41", 100, -16},
      {"TEne51", "TEne51", 100, -16},
      {"TEne52", "TEne52", 450, -16},
      {"Pow", "TMyPower", 100, -10},
      {"TEneB1", "TEneB1", 200, -90},
      {"TEneB2", "TEneB2", 200, -90},
      {"TEne52,abc", "TEne52", 450, -16},
      {"Pow,350", "TMyPower", 350, -10},
      {"TEne11,30,-16", "TEne11", 30, -16},
      {"TEne23,-20,100", "TEne23", -20, 100},
      {"TEne13,100,479", "TEne13", 100, 479},
      {"TEne41, 77,  -26", "TEne41", 77, -26},
      {"TEne12,,-30", "TEne12", 100, -30},
      {"TEne31,1.5,x", "TEne31", 100, -16},
      {"TEneB2,200,-320,7,8,9", "TEneB2", 200, -320},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    scene.NewEngine();
    // The time line ends the step. Without it the script would wrap round to its first line and
    // place the sprite again within the same frame.
    Load({c.line, "time,5"});
    Step();
    const auto& placed = scene.Root()->ChildList();
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_STREQ(placed[0]->ClassName(), c.cls);
    EXPECT_EQ(placed[0]->X, c.x);
    EXPECT_EQ(placed[0]->Y, c.y);
    EXPECT_EQ(form().FTime, 4);
  }
}

// Words are matched with their exact case, and a time line needs a readable count above zero.
// Whatever fails this is passed over in the same step, without placing a sprite or setting a hold.
TEST_F(StageTest, LinesThatDoNothingDoNotHoldTheScript) {
  const char* const lines[] = {
      "tEne11,30,-16", "TENE11", "pow,350,-16", "Time,50", "TIME,50", "Wait,TEne11", "time,0",
      "time",          "time,",  "time,abc",    "time,-5", "time,5x", "",            "   ",
      "//time,50",     "x",      "hello,1,2",
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    scene.NewEngine();
    Load({line, "TEne11,30,-16", "time,100"});
    Step();
    EXPECT_EQ(scene.Root()->Count(), 1);
    EXPECT_EQ(CountOf("TEne11"), 1);
    EXPECT_FALSE(form().wait);
    // The single step read past the odd line, placed the enemy and took "time,100", of which one
    // frame is already counted off.
    EXPECT_EQ(form().FTime, 99);
    // The time line is the last of the three, so the counter has wrapped to the first line by the
    // time the hold begins.
    EXPECT_EQ(form().FCounter, 0);
  }
}

// A hold of n read in frame f lets the script go on in frame f + n. With "time,3" after the enemy,
// frame 1 places it, the count reaches 0 at the end of frame 3, and frame 4 places the next.
// Consecutive time lines add up: two of 2 give placements 4 frames apart.
TEST_F(StageTest, TimeLinesHoldForTheirCount) {
  struct Case {
    Script script;
    std::vector<int> frames;
  };
  const Case cases[] = {
      {{"TEne11,30,-16", "time,1"}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {{"TEne11,30,-16", "time,10"}, {1}},
      {{"TEne11,30,-16", "time,3"}, {1, 4, 7, 10}},
      {{"time,3", "TEne11,30,-16"}, {4, 7, 10}},
      {{"TEne11,30,-16", "time,2", "time,2"}, {1, 5, 9}},
      {{"TEne11,30,-16", "TEne11,60,-16", "time,0", "TEne11,90,-16", "time,4"}, {1, 1, 1, 5, 5, 5, 9, 9, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script.back());
    scene.NewEngine();
    Load(c.script);
    EXPECT_EQ(PlacementFrames("TEne11", 10), c.frames);
  }
}

TEST_F(StageTest, OneEnemyEveryTenFramesForEver) {
  Load({"TEne11,30,-16", "time,10"});
  const auto frames = PlacementFrames("TEne11", 1000);
  ASSERT_EQ(frames.size(), 100u);
  // With a hold of 10 the placements fall on frames 1, 11, 21 and so on up to 991, which makes 100
  // within 1000 frames.
  for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i], 1 + 10 * static_cast<int>(i));
}

TEST_F(StageTest, AfterTheLastLineTheScriptGoesOnWithTheFirst) {
  Load({"TEne11,30,-16", "time,2", "TEne12,30,-16", "TEne13,30,-16", "time,3"});
  std::vector<std::string> order;
  std::vector<int> counters;
  for (int f = 1; f <= 12; ++f) {
    const std::size_t before = scene.Root()->ChildList().size();
    Step();
    const auto& all = scene.Root()->ChildList();
    for (std::size_t i = before; i < all.size(); ++i) order.push_back(all[i]->ClassName());
    counters.push_back(form().FCounter);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"TEne11", "TEne12", "TEne13", "TEne11", "TEne12", "TEne13",
                                             "TEne11"}));
  // The counter already points at the line to read after the hold. Frame 1 stops behind "time,2"
  // with 2; frame 3 reads to the end and wraps to 0, where it stays through the hold of 3 until
  // frame 6.
  EXPECT_EQ(counters, (std::vector<int>{2, 2, 0, 0, 0, 2, 2, 0, 0, 0, 2, 2}));
}

// Runs script and sprites together: Step first, then scene.Frame, in which the boss explodes and
// leaves. The hold must depend on the sprite still being in the engine and not on its life, so the
// test kills the boss in frame 20 and checks that nothing follows while it explodes.
TEST_F(StageTest, WaitHoldsUntilTheBossHasLeftTheEngine) {
  Load({"TEneB1,100,-90", "wait,TEneB1", "TEne11,30,-16", "time,1000"});
  TSprite* boss = nullptr;
  int removedAt = 0, nextAt = 0;
  for (int f = 1; f <= 200 && nextAt == 0; ++f) {
    Step();
    if (f == 1) {
      ASSERT_EQ(CountOf("TEneB1"), 1);
      boss = scene.Root()->Items(0);
      EXPECT_TRUE(form().wait);
      EXPECT_EQ(form().wait_n, "TEneB1");
    }
    if (CountOf("TEne11") > 0) nextAt = f;
    if (f == 20) static_cast<TEneSprite*>(boss)->DoHit(1e9);  // destroyed, still exploding
    scene.Frame();
    if (removedAt == 0 && CountOf("TEneB1") == 0) removedAt = f;
    // The boss pointer is followed here only while the count still finds the boss in the engine;
    // after its removal the pointer must not be used.
    if (removedAt == 0 && f >= 20) {
      EXPECT_LE(static_cast<TEneSprite*>(boss)->Life(), 0.0);
      EXPECT_EQ(CountOf("TEne11"), 0) << "frame " << f;
    }
  }
  ASSERT_GT(removedAt, 21);  // the explosion lasts beyond the hit
  // The boss leaves in scene.Frame, after that frame's script step. The step of the next frame
  // finds it gone and ends the hold, and the step after that reads on, hence two frames.
  EXPECT_EQ(nextAt, removedAt + 2);
}

// The wait line ends the step of frame 1, frame 2 finds no such sprite and releases the hold, and
// frame 3 reads on. In the "wait,tene11" case a TEne11 is present, so a match that ignored case
// would hold for good.
TEST_F(StageTest, WaitForAClassThatIsNotThereHoldsOneFrame) {
  for (const char* line : {"wait,TNothing", "wait", "wait,", "wait,tene11"}) {
    SCOPED_TRACE(line);
    scene.NewEngine();
    Load({"TEne11,30,-16", line, "TEne12,30,-16", "time,1000"});
    EXPECT_EQ(PlacementFrames("TEne12", 5), (std::vector<int>{3}));
  }
}

// Since the script wraps round, a step ends only at a time line with a positive count or at a wait
// line. One such line is enough for acceptance, even a bare "wait"; a commented-out or wrongly
// cased one does not count.
TEST(StageScriptCheck, RefusesScriptsThatCouldNeverEndAFrame) {
  struct Case {
    Script script;
    const char* complaint;  // nullptr: accepted
  };
  const Case cases[] = {
      {{}, "empty"},
      {{"TEne11,30,-16", "time,0", "time,-3", "time,abc", "Time,5", "//wait,TEneB1", "WAIT,TEneB1"},
       "positive count"},
      {{"TEne11", "time,1"}, nullptr},
      {{"wait,TEneB1"}, nullptr},
      {{"wait"}, nullptr},
      {{"", "time, 7"}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script.size());
    if (!c.complaint) {
      EXPECT_NO_THROW(CheckStageScript(c.script));
      continue;
    }
    try {
      CheckStageScript(c.script);
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.complaint), std::string::npos) << e.what();
    }
  }
}

// ---- The stage that start-up builds ----

std::uint32_t NextDraw(std::uint32_t& seed, std::uint32_t n) {
  // Advances the seed modulo 2^32, then scales it to 0..n-1 by taking the upper half of the 64-bit
  // product. From seed 1 the new seed is 134775814, and with n = 460 the draw is 14. The seed is
  // passed by reference, so successive calls continue one sequence.
  seed = seed * 134775813u + 1u;
  return static_cast<std::uint32_t>((static_cast<std::uint64_t>(seed) * n) >> 32);
}

Script StageFor(std::uint32_t seed) {
  // The generator is shared, so it is seeded right before the build; numbers drawn in between
  // would shift the rains.
  RandomGenerator.SetSeed(seed);
  return BuildStage();
}

TLineFields Fields(const std::string& line) {
  TLineFields f;
  SplitLine(line, f);
  return f;
}

// A missile of a rain, as opposed to one of a volley.
bool IsRainMissile(const std::string& line) {
  // The height sets the two apart: of the 2070 TEne41 lines counted below, 2004 have -26 as their
  // third field.
  const TLineFields f = Fields(line);
  return f[0] == "TEne41" && f[2] == "-26";
}

TEST(StageContent, LineCountsByKind) {
  const Script stage = StageFor(1);
  EXPECT_EQ(stage.size(), 4618u);
  std::map<std::string, int> kinds;
  for (const auto& line : stage) ++kinds[Fields(line)[0]];
  const std::map<std::string, int> expected = {
      {"TEne11", 27}, {"TEne12", 25}, {"TEne13", 31},    {"TEne21", 27}, {"TEne22", 56},
      {"TEne23", 19}, {"TEne31", 20}, {"TEne41", 2070},  {"TEne51", 4},  {"TEne52", 16},
      {"TEneB1", 7},  {"TEneB2", 1},  {"Pow", 5},        {"time", 2305}, {"wait", 5},
  };
  // The counts add up to the 4618 lines, so a line of an unlisted kind, such as a blank or a
  // comment, would fail the comparison.
  EXPECT_EQ(kinds, expected);
}

TEST(StageContent, RainsFollowTheGeneratorAndTheRestIsFixed) {
  const std::uint32_t seed = 987654321;
  const Script stage = StageFor(seed);
  std::uint32_t s = seed;
  int rainMissiles = 0, fixedTime = 0;
  for (std::size_t i = 0; i < stage.size(); ++i) {
    if (IsRainMissile(stage[i])) {
      ++rainMissiles;
      // The column must be drawn before the count, as both come from one sequence. The draw gives
      // 0..459, so x runs from 5 to 464.
      const std::uint32_t x = 5 + NextDraw(s, 460);
      const std::uint32_t count = NextDraw(s, 3);
      ASSERT_LT(i + 1, stage.size());
      EXPECT_EQ(stage[i], "TEne41," + std::to_string(x) + ",-26") << "line " << i;
      EXPECT_EQ(stage[i + 1], "time," + std::to_string(count)) << "line " << i + 1;
      ++i;
      continue;
    }
    const TLineFields f = Fields(stage[i]);
    // The default is far below zero so that an unreadable count would spoil the total instead of
    // passing as 0. Rain counts never get here, as the loop skips the line after a missile.
    if (f[0] == "time") fixedTime += StrToIntDef(f[1], -1000000);
  }
  EXPECT_EQ(rainMissiles, 2004);
  EXPECT_EQ(fixedTime, 24110);
}

TEST(StageContent, RainValuesStayInTheirRanges) {
  const Script stage = StageFor(4242);
  std::set<int> xs, counts;
  for (std::size_t i = 0; i + 1 < stage.size(); ++i) {
    if (!IsRainMissile(stage[i])) continue;
    xs.insert(StrToIntDef(Fields(stage[i])[1], -1));
    counts.insert(StrToIntDef(Fields(stage[i + 1])[1], -1));
  }
  ASSERT_FALSE(xs.empty());
  EXPECT_GE(*xs.begin(), 5);
  EXPECT_LE(*xs.rbegin(), 464);
  EXPECT_GT(xs.size(), 400u);  // spread over the width
  EXPECT_EQ(counts, (std::set<int>{0, 1, 2}));
}

TEST(StageContent, SeedsChangeOnlyTheRainLines) {
  const Script a = StageFor(1), again = StageFor(1), b = StageFor(2);
  EXPECT_EQ(a, again);
  ASSERT_EQ(a.size(), b.size());
  int differing = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    ++differing;
    // A rain takes pairs of lines, the missile and the time line behind it, and both carry drawn
    // values.
    const bool rainLine = IsRainMissile(a[i]) || (i > 0 && IsRainMissile(a[i - 1]));
    EXPECT_TRUE(rainLine) << "line " << i << ": " << a[i] << " / " << b[i];
    EXPECT_EQ(IsRainMissile(a[i]), IsRainMissile(b[i])) << "line " << i;
  }
  // The 2004 pairs give 4008 lines that may differ. Some stay equal by chance, mostly time lines,
  // which have just three possible counts.
  EXPECT_GT(differing, 2000);
}

TEST(StageContent, BeginningBossesAndEnd) {
  const Script stage = StageFor(7);
  EXPECT_EQ(stage.front(), "time,200");
  ASSERT_GE(stage.size(), 2u);
  EXPECT_EQ(stage[stage.size() - 2], "wait,TEneB2");
  EXPECT_EQ(stage.back(), "time,400");

  // Bosses, waits and power-ups, in order.
  std::vector<std::string> landmarks;
  for (const auto& line : stage) {
    const std::string w = Fields(line)[0];
    if (w == "TEneB1" || w == "TEneB2" || w == "wait" || w == "Pow") landmarks.push_back(line);
  }
  const std::vector<std::string> expected = {
      "Pow,350,-16",    "Pow,100,-16",    "TEneB1,100,-90", "wait,TEneB1",    "Pow,350,-16",
      "Pow,450,-16",    "TEneB1,10,-90",  "TEneB1,200,-90", "wait,TEneB1",    "Pow,450,-16",
      "TEneB1,60,-90",  "TEneB1,250,-90", "wait,TEneB1",    "TEneB1,10,-90",  "TEneB1,200,-90",
      "wait,TEneB1",    "TEneB2,200,-320", "wait,TEneB2",
  };
  EXPECT_EQ(landmarks, expected);

  // The second boss enters right on the last missile of the fourth rain.
  const auto boss = std::find(stage.begin(), stage.end(), "TEneB2,200,-320");
  ASSERT_NE(boss, stage.end());
  const std::size_t at = static_cast<std::size_t>(boss - stage.begin());
  EXPECT_TRUE(IsRainMissile(stage[at - 2]));
  EXPECT_EQ(Fields(stage[at - 1])[0], "time");
  // All rain missiles come before this boss, so no rain falls after its entry.
  EXPECT_EQ(std::count_if(stage.begin(), boss, IsRainMissile), 2004);
}

TEST(StageContent, ColumnsAreWrittenAsPlainNumbers) {
  const Script stage = StageFor(3);
  std::map<std::string, int> columns;
  for (const auto& line : stage) {
    const std::string w = Fields(line)[0];
    // The whole line is the key, so a coordinate written in another form, such as with a decimal
    // point, would show up as a separate entry.
    if (w == "TEne12" || w == "TEne22") ++columns[line];
  }
  const std::map<std::string, int> expected = {
      {"TEne12,100,-30", 15}, {"TEne12,350,-30", 10}, {"TEne22,-20,100", 1},
      {"TEne22,100,-30", 30}, {"TEne22,350,-30", 10}, {"TEne22,400,-30", 15},
  };
  EXPECT_EQ(columns, expected);
}

TEST(StageContent, StartUpBuildsTheStageFromItsSeed) {
  THeadlessGame scene;
  scene.form->FormCreate(555, 0);
  EXPECT_EQ(GameState, gsReset);
  // Equality needs start-up to seed with its first argument and draw nothing before the build,
  // since one extra draw would change the rain lines.
  EXPECT_EQ(scene.form->Fscene, StageFor(555));
}

}  // namespace
