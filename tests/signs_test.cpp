// The signs over the window: the ship's repair, still there or used, under
// the side panel's gauge while a ship lives; the player's keys over the
// title, as the settings give them, or what a finger does.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "player/U_Player.h"
#include "overlays/BoardPlace.h"
#include "overlays/Layer.h"
#include "overlays/Regions.h"
#include "overlays/Signs.h"
#include "shell/UnitForm.h"
#include "testkit/HeadlessGame.h"
#include "tests/OverlayTesting.h"

namespace {

// The layer's pieces as a window draws them.
struct TShown {
  TBareWindow window;
  TOverlayLayer layer{window, "face"};
  TNotingCanvas Drawn() {
    TNotingCanvas c;
    window.Draw(c);
    return c;
  }
};

TEST(RepairSign, SaysWhetherTheRepairIsStillThereWhileTheShipLives) {
  THeadlessGame game;
  game.form->FormCreate(3, 0);
  game.now = 0;
  TShown window;
  window.layer.Show(game.form.get());
  TRepairSign sign(window.layer, FirstKeyName(DefaultSettings()[TAction::Repair]));
  // The title: no ship, no sign.
  game.Tick({});
  EXPECT_TRUE(window.Drawn().texts.empty());
  game.Start();
  ASSERT_NE(game.form->Player, nullptr);

  struct Case {
    const char* what;
    int repair;
    double life;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {"a new ship has its repair", 1, 10.0, {"Repair", "ready: X"}},
      {"hit, it still has it", 1, 3.0, {"Repair", "ready: X"}},
      {"once used, it has none", 0, 10.0, {"Repair", "used"}},
      {"a ship that is lost shows no sign, as it shows no gauge", 1, 0.0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    game.form->Player->FRepair = c.repair;
    game.form->Player->FLife = c.life;
    const TNotingCanvas drawn = window.Drawn();
    std::vector<std::string> texts;
    for (const auto& t : drawn.texts) texts.push_back(t.Text);
    EXPECT_EQ(texts, c.texts);
    if (texts.empty()) continue;
    // Under the life gauge (482..631 x 200..240), in the panel's free space.
    for (const auto& t : drawn.texts) {
      EXPECT_GE(t.X, 482);
      EXPECT_GE(t.Y, 250);
      EXPECT_LE(t.Y + 16, 300);
    }
    ASSERT_EQ(drawn.fills.size(), 1u);
    EXPECT_EQ(drawn.fills[0].first, (TRect{482, 276, 631, 300}));
    // Green while it is there, grey once used.
    const TColor box = drawn.fills[0].second;
    EXPECT_EQ(box == RGBColor(0, 160, 0), c.repair == 1);
    EXPECT_EQ(drawn.texts[1].Font.Back, box);
  }

  // The player's own repair key is the one named.
  std::vector<std::string> told;
  const TSettings mine = ParseSettings("repair = C, Button4\n", "s", told);
  TRepairSign own(window.layer, FirstKeyName(mine[TAction::Repair]));
  game.form->Player->FRepair = 1;
  game.form->Player->FLife = 10.0;
  const TNotingCanvas both = window.Drawn();
  ASSERT_EQ(both.texts.size(), 4u);
  EXPECT_EQ(both.texts[3].Text, "ready: C");
}

TEST(KeyHints, TheTitleNamesThePlayersKeys) {
  SDL_Init(0);  // for the keys' names
  struct Case {
    const char* what;
    std::string settings;
    std::vector<std::string> lines;
    bool escapeQuits = true;
  };
  const Case cases[] = {
      {"the game's own keys",
       "",
       {"move: K J H L, Up Down Left Right, stick, d-pad",
        "pause: P   full screen: F11   turn: F10   mute: M   quit: Esc",
        "Button1: Z, Space, pad button 1 (fire, start)", "Button2: X, Enter, pad button 2 (repair, once a game)",
        "fire: tap it, or hold it with auto-fire on (options: O)"}},
      {"the player's, with auto-fire",
       "fire = C, Button3\nrepair = V\nup = W, Up\ndown = S, Down\nleft = A\nright = D, Right\npause = Alt+P, F5\n"
       "rotate = F9\nautofire = 12\noptions = F2\nmute = F3\n",
       {"move: W S A D, stick, d-pad", "pause: Alt+P   full screen: F11   turn: F9   mute: F3   quit: Esc",
        "Button1: C, pad button 3 (fire, start)", "Button2: V (repair, once a game)",
        "fire: hold it, auto-fire 12 a second (options: F2)"}},
      {"pad buttons alone", "fire = Button1\nrepair = Button2, Button6\n",
       {"move: K J H L, Up Down Left Right, stick, d-pad",
        "pause: P   full screen: F11   turn: F10   mute: M   quit: Esc", "Button1: pad button 1 (fire, start)",
        "Button2: pad button 2, pad button 6 (repair, once a game)",
        "fire: tap it, or hold it with auto-fire on (options: O)"}},
      {"in a browser, where Escape is the page's",
       "",
       {"move: K J H L, Up Down Left Right, stick, d-pad", "pause: P   full screen: F11   turn: F10   mute: M",
        "Button1: Z, Space, pad button 1 (fire, start)", "Button2: X, Enter, pad button 2 (repair, once a game)",
        "fire: tap it, or hold it with auto-fire on (options: O)"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> told;
    const TSettings s = ParseSettings(c.settings, "s", told);
    ASSERT_TRUE(told.empty());
    TShown window;
    THeadlessGame game;
    window.layer.Show(game.form.get());
    TKeyHints hints(window.layer, s, c.escapeQuits);
    for (int n = 0; n < TKeyHints::LineCount; ++n) EXPECT_EQ(hints.Line(n), c.lines[static_cast<std::size_t>(n)]);
    GameState = gsTitle;
    const TNotingCanvas title = window.Drawn();
    ASSERT_EQ(title.texts.size(), static_cast<std::size_t>(TKeyHints::LineCount));
    // In the title's box, left of its middle, clear of its own words: the
    // build line ends at y 316, the start line takes y 360 to 390.
    for (const auto& t : title.texts) {
      EXPECT_GE(t.X, 40);
      EXPECT_TRUE((t.Y >= 318 && t.Y + 16 <= 358) || (t.Y >= 392 && t.Y + 16 <= 440)) << t.Text;
      EXPECT_EQ(t.Font.Back, clNavy);
    }
    GameState = gsPlay;
    EXPECT_TRUE(window.Drawn().texts.empty());
  }
  GameState = gsTitle;
  SDL_Quit();
}

// By touch the title says what a finger does in place of the keys: over
// the game's own start line, and under it. On a phone's page the texts grow
// to the size that reads there and still keep to their regions, as the
// game's own font writes them.
TEST(TouchHints, ByTouchTheTitleSaysWhatAFingerDoesReadablyOnAPhone) {
  SDL_Init(0);
  THeadlessGame game;
  game.form->FormCreate(3, 0);
  game.now = 0;
  TBareWindow window;
  TOverlayLayer layer(window, TForm1::FontName);
  layer.Show(game.form.get());
  TKeyHints keys(layer, DefaultSettings(), false);
  TTouchHints touch(layer);
  TRepairSign repair(layer, "X");
  TBoardPlace board(layer);  // beside the hint under the start line
  board.Entered("BOARD 3rd, week 1st", "Ann  1230");
  game.Tick({});
  struct Case {
    const char* what;
    bool touch;
    int smallest;
    std::vector<std::string> title;
    std::size_t keyLines;  // of the five, on a page grown to read
  };
  const std::string tap = "Tap to Start", drag = "drag anywhere to steer, hold to fire";
  const Case cases[] = {
      {"by keys", false, 0, {}, 5},
      {"by touch", true, 0, {tap, drag}, 0},
      {"by keys on a phone's page", false, MostReadablePoints, {}, 3},
      {"by touch on a phone's page", true, MostReadablePoints, {tap, drag}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    layer.SetTouch(c.touch);
    GameState = gsTitle;
    TFontCanvas title;
    title.smallest = c.smallest;
    window.Draw(title);
    std::vector<std::string> texts;
    for (const auto& t : title.texts) texts.push_back(t.Text);
    // The board's place, heading first, and at its own size its entry;
    // grown, the place up to the word that fits.
    ASSERT_GE(texts.size(), 1u + (c.smallest ? 0 : 1));
    EXPECT_EQ(texts.back(), c.smallest ? "BOARD 3rd, week" : "Ann  1230");
    texts.resize(texts.size() - (c.smallest ? 1 : 2));
    for (const auto& t : title.texts)
      if (t.Text != "Ann  1230" && t.Text.rfind("BOARD", 0) != 0) {
        EXPECT_LT(t.X + 1, Regions::TitleBoard.Left) << t.Text;
      }
    if (c.touch) {
      EXPECT_EQ(texts, c.title);
      // The game's "Push Button1 to Start" is covered.
      ASSERT_FALSE(title.fills.empty());
      EXPECT_EQ(title.fills[0].first, (TRect{176, 358, 478, 390}));
    } else {
      EXPECT_EQ(texts.size(), c.keyLines) << title.All();
      if (!texts.empty()) {
        EXPECT_EQ(texts[0].rfind("move: ", 0), 0u) << texts[0];  // the moves are kept first
      }
    }
    for (const auto& t : title.texts) EXPECT_GE(t.Font.Points, c.smallest) << t.Text;
    // The repair sign in play: no key to name by touch, grown on a phone.
    game.Start();
    TFontCanvas play;
    play.smallest = c.smallest;
    window.Draw(play);
    ASSERT_EQ(play.texts.size(), 2u);
    EXPECT_EQ(play.texts[1].Text, c.touch ? "ready" : "ready: X");
    for (const auto& t : play.texts) EXPECT_GE(t.Font.Points, c.smallest) << t.Text;
    for (const TRect& box : play.boxes) {
      EXPECT_GE(box.Top, Regions::PanelRepair.Top);
      EXPECT_LE(box.Bottom, Regions::PanelRepair.Bottom);
    }
    game.form->FormCreate(3, 0);
    game.Tick({});
  }
  EXPECT_EQ(layer.Overflows(), 0);
  GameState = gsTitle;
  SDL_Quit();
}

}  // namespace
