// The practice choice on the title: the directions the title frames polled
// move it, nothing else does, and it is drawn in the band under the title's
// box only while the title shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/PracticeMenu.h"
#include "sprites/GameContext.h"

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
  static void Run(TPracticeMenu& menu, const std::vector<TFrames>& frames) {
    for (const TFrames& f : frames)
      for (int n = 0; n < f.Count; ++n) {
        GameState = f.State;
        menu.GameFrame(f.States);
      }
  }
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
    TPracticeMenu menu(points, 0, 1, nullptr, "face");
    EXPECT_TRUE(menu.Straight());
    Run(menu, c.frames);
    EXPECT_EQ(menu.PointIndex(), c.point);
    EXPECT_EQ(menu.Level(), c.level);
    EXPECT_EQ(menu.Straight(), c.point == 0 && c.level == 1);
  }
}

TEST_F(PracticeMenuTest, ItBeginsWhereTheCommandLineOrTheReplayPutIt) {
  TPracticeMenu menu(Points(), 7, 8, nullptr, "face");
  EXPECT_EQ(menu.Point().Name, "point8");
  EXPECT_FALSE(menu.Straight());
  Run(menu, Presses(isUp, 1));
  EXPECT_EQ(menu.PointIndex(), 6u);
  EXPECT_EQ(menu.Level(), 8);
  // Out of range, it begins on the nearest it has.
  TPracticeMenu far(Points(), 40, 12, nullptr, "face");
  EXPECT_EQ(far.PointIndex(), 7u);
  EXPECT_EQ(far.Level(), 8);
}

// Notes what an overlay draws.
struct TNotingCanvas final : TOverlayCanvas {
  std::vector<std::string> texts;
  std::vector<TRect> boxes;
  void FillRect(const TRect& r, TColor) override { boxes.push_back(r); }
  void TextSize(const std::string& text, const TOverlayFont&, int& w, int& h) override {
    w = 6 * static_cast<int>(text.size());
    h = 15;
  }
  void TextOut(int x, int y, const std::string& text, const TOverlayFont& font) override {
    texts.push_back(text);
    int w = 0, h = 0;
    TextSize(text, font, w, h);
    boxes.push_back({x, y, x + w, y + h});
  }
  std::string All() const {
    std::string s;
    for (const auto& t : texts) s += t + "|";
    return s;
  }
};

// An overlay's window that only keeps the list.
struct TBareWindow final : TWindow {
  bool Fullscreen() const override { return false; }
  void SetFullscreen(bool) override {}
  void Repaint() override {}
  void Draw(TOverlayCanvas& canvas) { DrawOverlays(canvas); }
};

TEST_F(PracticeMenuTest, DrawnInTheBandUnderTheTitlesBoxWhileTheTitleShows) {
  TBareWindow window;
  {
    TPracticeMenu menu(Points(), 0, 1, &window, "face");
    TNotingCanvas straight;
    window.Draw(straight);
    EXPECT_EQ(straight.All(), "↑↓ start at |the start|  (1 of 8)|←→ volley |1 shot|the whole stage, for the best scores|");

    Run(menu, Presses(isDown, 7));
    Run(menu, Presses(isRight, 1));  // already the most
    TNotingCanvas practice;
    window.Draw(practice);
    EXPECT_EQ(practice.All(), "↑↓ start at |point8|  (8 of 8)|←→ volley |12 shots|practice|"
                              " (not among the best scores): meets cubes, boss2|");
    // All of it in the band under the title's box, which is black there.
    for (const TRect& r : practice.boxes) {
      EXPECT_GE(r.Top, 440);
      EXPECT_LE(r.Bottom, 490);
      EXPECT_GE(r.Left, 40);
      EXPECT_LE(r.Right, 650);
    }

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

}  // namespace
