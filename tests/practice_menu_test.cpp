// The practice choice on the title: the directions the title frames polled
// move it, nothing else does, and it is drawn in the band under the title's
// box only while the title shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "overlays/Layer.h"
#include "overlays/PracticeMenuView.h"
#include "overlays/Regions.h"
#include "devices/Random.h"
#include "shell/UnitForm.h"
#include "shell/PracticeMenu.h"
#include "sprites/GameContext.h"
#include "tests/OverlayTesting.h"

namespace {

TDXInputStates Held(std::initializer_list<TDXInputState> list) {
  TDXInputStates s;
  for (auto st : list) s.Include(st);
  return s;
}

// Eight points; the straight game has caught 0, 2, 2, 3, ... items by each.
std::vector<TPracticePoint> Points() {
  const int items[] = {0, 2, 2, 3, 5, 5, 7, 9};
  std::vector<TPracticePoint> points;
  for (int n = 0; n < 8; ++n) {
    TPracticePoint p;
    p.Name = n == 0 ? "start" : "point" + std::to_string(n + 1);
    p.Meets = {"cubes", n == 7 ? "boss2" : "crates"};
    p.ItemsBefore = items[n];
    points.push_back(p);
  }
  return points;
}

// Frames of the run: count of them, the states the game polled, and the
// state each leaves the game in.
struct TFrames {
  int Count;
  TDXInputStates States;
  std::uint8_t State = gsTitle;
};

class PracticeMenuTest : public ::testing::Test {
 protected:
  void SetUp() override { GameState = gsTitle; }
  void TearDown() override { GameState = gsTitle; }
  // The frames as a form would announce them.
  void Run(const std::vector<TFrames>& frames) {
    for (const TFrames& f : frames)
      for (int n = 0; n < f.Count; ++n) {
        GameState = f.State;
        polled = f.States;
        game.FrameEnded();
      }
  }
  TPracticeMenu::TPolled Polled() {
    return [this] { return polled; };
  }
  TLifecycle game;
  TDXInputStates polled;
  // Each press: held one frame, then let go one frame.
  static std::vector<TFrames> Presses(TDXInputState st, int times) {
    std::vector<TFrames> out;
    for (int n = 0; n < times; ++n) {
      out.push_back({1, Held({st})});
      out.push_back({1, {}});
    }
    return out;
  }
};

TEST_F(PracticeMenuTest, TheDirectionsOnTheTitleMoveTheChoice) {
  const std::vector<TPracticePoint> points = Points();
  struct Case {
    const char* what;
    std::vector<TFrames> frames;
    std::size_t point;
    int level;
  };
  const auto then = [](std::vector<TFrames> a, const std::vector<TFrames>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const int held = TPracticeMenu::RepeatAfter + 3 * TPracticeMenu::RepeatEvery;  // one, then three repeats
  const Case cases[] = {
      {"nothing but the fire button", {{200, Held({isButton1})}}, 0, 1},
      {"down: the next point, with the volley a straight game has there", Presses(isDown, 1), 1, 3},
      {"down twice, up once", then(Presses(isDown, 2), Presses(isUp, 1)), 1, 3},
      {"up at the start stays there", Presses(isUp, 3), 0, 1},
      {"down past the last point stays on it", Presses(isDown, 12), 7, 8},
      {"right: the volley, on the point", Presses(isRight, 3), 0, 4},
      {"no volley below one shot or above twelve", then(Presses(isLeft, 2), then(Presses(isRight, 9), Presses(isLeft, 1))),
       0, 7},
      {"a point chosen after the volley brings its own", then(Presses(isRight, 5), Presses(isDown, 3)), 3, 4},
      {"back to the start: the straight game", then(Presses(isDown, 2), Presses(isUp, 2)), 0, 1},
      {"held, it moves once, then again after a while and every few frames", {{held, Held({isDown})}}, 4, 6},
      {"held a moment less than the first repeat: once", {{TPracticeMenu::RepeatAfter, Held({isDown})}}, 1, 3},
      {"two directions at once both move", {{1, Held({isDown, isRight})}}, 1, 4},
      {"a direction held as the title comes moves nothing until let go",
       {{30, Held({isDown}), gsPlay}, {1, Held({isDown}), gsReset}, {60, Held({isDown})}, {1, {}}, {1, Held({isDown})}},
       1, 3},
      {"play frames move nothing", {{1, {}, gsPlay}, {10, Held({isDown}), gsPlay}, {10, Held({isRight}), gsPlay}}, 0, 1},
      {"the frame that starts a game moves nothing", {{1, {}}, {1, Held({isDown, isButton1}), gsPlay}}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameState = gsTitle;
    TPracticeMenu menu(points, 0, 1, game, Polled());
    EXPECT_TRUE(menu.Straight());
    Run(c.frames);
    EXPECT_EQ(menu.PointIndex(), c.point);
    EXPECT_EQ(menu.Level(), c.level);
    EXPECT_EQ(menu.Straight(), c.point == 0 && c.level == 1);
  }
}

TEST_F(PracticeMenuTest, ItBeginsWhereTheCommandLineOrTheReplayPutIt) {
  TPracticeMenu menu(Points(), 7, 8, game, Polled());
  EXPECT_EQ(menu.Point().Name, "point8");
  EXPECT_FALSE(menu.Straight());
  Run(Presses(isUp, 1));
  EXPECT_EQ(menu.PointIndex(), 6u);
  EXPECT_EQ(menu.Level(), 8);
  // Out of range, it begins on the nearest it has.
  TPracticeMenu far(Points(), 40, 12, game, Polled());
  EXPECT_EQ(far.PointIndex(), 7u);
  EXPECT_EQ(far.Level(), 8);
}

TEST_F(PracticeMenuTest, DrawnInTheBandUnderTheTitlesBoxWhileTheTitleShows) {
  TBareWindow window;
  TOverlayLayer layer(window, "face");
  {
    TPracticeMenu menu(Points(), 0, 1, game, Polled());
    TPracticeMenuView view(layer, menu, "W/S", "A/D");
    TNotingCanvas straight;
    window.Draw(straight);
    EXPECT_EQ(straight.All(), "W/S start at |the start|  (1 of 8)|A/D volley |1 shot|the whole stage, for the best scores|");

    Run(Presses(isDown, 7));
    Run(Presses(isRight, 1));  // already the most
    TNotingCanvas practice;
    window.Draw(practice);
    EXPECT_EQ(practice.All(), "W/S start at |point8|  (8 of 8)|A/D volley |12 shots|practice|"
                              " (not in the best scores): meets cubes, boss2|");
    // By touch no keys move the choice: none are named.
    layer.SetTouch(true);
    TNotingCanvas byTouch;
    window.Draw(byTouch);
    EXPECT_EQ(byTouch.All(), "start at |point8|  (8 of 8)|volley |12 shots|practice|"
                             " (not in the best scores): meets cubes, boss2|");
    layer.SetTouch(false);
    EXPECT_EQ(layer.Overflows(), 0);

    // Nothing while a game is played or between games.
    for (std::uint8_t state : {gsPlay, gsReset}) {
      GameState = state;
      TNotingCanvas none;
      window.Draw(none);
      EXPECT_TRUE(none.texts.empty() && none.boxes.empty()) << int(state);
    }
  }
  // Gone with the menu.
  GameState = gsTitle;
  TNotingCanvas after;
  window.Draw(after);
  EXPECT_TRUE(after.texts.empty());
}

// Every point of the stage, with every volley, as the game's own font
// writes it, at its own size and grown to be read on a phone: nothing
// leaves the band under the title's box.
TEST_F(PracticeMenuTest, EveryPointAndVolleyFitsTheBand) {
  TBareWindow window;
  TOverlayLayer layer(window, TForm1::FontName);
  for (std::uint32_t seed : {1u, 2u, 3u}) {
    RandomGenerator.SetSeed(seed);
    const auto points = FindPracticePoints(BuildStage());
    ASSERT_GT(points.size(), 5u);
    for (std::size_t at = 0; at < points.size(); ++at)
      for (int level = 1; level <= 8; ++level)
        for (int smallest : {0, MostReadablePoints}) {
          TPracticeMenu menu(points, at, level, game, Polled());
          TPracticeMenuView view(layer, menu, "↑↓", "←→");
          TFontCanvas c;
          c.smallest = smallest;
          window.Draw(c);
          for (const auto& t : c.texts) EXPECT_GE(t.Font.Points, smallest);
          ASSERT_FALSE(c.texts.empty());
          for (const TRect& box : c.boxes) {
            EXPECT_GE(box.Left, Regions::TitleBand.Left) << points[at].Name;
            EXPECT_LE(box.Right, Regions::TitleBand.Right) << points[at].Name << " " << c.All();
            EXPECT_GE(box.Top, Regions::TitleBand.Top);
            EXPECT_LE(box.Bottom, Regions::TitleBand.Bottom);
          }
        }
  }
  EXPECT_EQ(layer.Overflows(), 0);
}

}  // namespace
