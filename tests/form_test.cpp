// The game form: frame pacing, the title, play and reset states, the start
// of a game and the side panel, driven through the frame handler.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "background/U_Back.h"
#include "devices/Display.h"
#include "devices/Sound.h"
#include "player/U_Player.h"
#include "shell/UnitForm.h"
#include "testkit/HeadlessGame.h"

namespace {

// A display that can be switched off (as when the window is minimised) and
// that counts what it hands to the screen.
class TTestDraw : public TDXDraw {
 public:
  using TDXDraw::TDXDraw;
  bool Drawable = true;
  int Flips = 0;
  bool CanDraw() const override { return Drawable; }

 protected:
  void Present(const TDirectDrawSurface&) override { ++Flips; }
};

// A sprite that notes when the engine frees it.
class TWatched : public TSprite {
 public:
  TWatched(TSprite* parent, bool& freed) : TSprite(parent), freed(freed) {}
  ~TWatched() override { freed = true; }

 private:
  bool& freed;
};

class FormTest : public ::testing::Test {
 protected:
  FormTest() {
    form->OnGameFrame = [this] { ++frames; };
    form->FormCreate(12345, 0);
  }

  void Tick(int lag, bool button1 = false) {
    input.Current = {};
    if (button1) input.Current.Include(isButton1);
    form->DXTimer1Timer(lag);
  }
  // From start-up through the reset into a running game.
  void StartPlaying() {
    Tick(16);
    Tick(16, true);
    ASSERT_EQ(GameState, gsPlay);
  }
  TColor Px(int x, int y) { return display.Surface().Pixel(x, y); }
  int CountColour(const TRect& r, TColor c) {
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) n += Px(x, y) == c;
    return n;
  }
  std::vector<TColor> Region(const TRect& r) {
    std::vector<TColor> v;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) v.push_back(Px(x, y));
    return v;
  }

  THeadlessGame game{[](TFontLibrary& fonts) { return std::make_unique<TTestDraw>(fonts); }};
  TTestDraw& display = static_cast<TTestDraw&>(game.display);
  TDXSound& sound = game.sound;
  TReplayInput& input = game.input;
  std::unique_ptr<TForm1>& form = game.form;
  int frames = 0;
};

TEST_F(FormTest, FramesArePacedInSixteenMillisecondSteps) {
  struct Case {
    int ftimer, lag;
    bool frame;
    int moveCount, ftimerAfter;
  };
  const Case cases[] = {
      {10, 5, false, 0, 15},  {15, 1, true, 1, 0},   {0, 15, false, 0, 15}, {0, 16, true, 1, 0},
      {15, 17, true, 2, 0},   {0, 47, true, 2, 15},  {0, 100, true, 6, 4},  {0, 101, true, 6, 4},
      {0, 250, true, 6, 4},   {99, 1, true, 6, 4},   {3, 1000, true, 6, 4},
  };
  Tick(16);  // leave the reset for the title, which runs no game
  ASSERT_EQ(GameState, gsTitle);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "FTimer " << c.ftimer << " lag " << c.lag);
    form->FTimer = c.ftimer;
    form->MoveCount = -1;
    frames = 0;
    Tick(c.lag);
    EXPECT_EQ(frames, c.frame ? 1 : 0);
    EXPECT_EQ(form->FTimer, c.ftimerAfter);
    EXPECT_EQ(form->MoveCount, c.frame ? c.moveCount : -1);
  }
}

TEST_F(FormTest, FirstFrameOnlyLeavesTheResetForTheTitle) {
  ASSERT_EQ(GameState, gsReset);
  Tick(16, true);  // the button is held, yet no game can start from the reset
  EXPECT_EQ(frames, 1);
  EXPECT_EQ(GameState, gsTitle);
  EXPECT_EQ(form->MyEngine, nullptr);
  EXPECT_EQ(display.Flips, 0);
  EXPECT_EQ(Px(45, 45), clBlack);  // filled black, no title drawn

  Tick(16, true);
  EXPECT_EQ(display.Flips, 1);
  EXPECT_EQ(Px(45, 45), clNavy);
  EXPECT_EQ(GameState, gsPlay);
  EXPECT_NE(form->MyEngine, nullptr);
}

TEST_F(FormTest, DisplayThatCannotDrawStopsEverythingAndDropsTheLag) {
  display.Drawable = false;
  form->FTimer = 10;
  for (int i = 0; i < 5; ++i) Tick(100, true);
  EXPECT_EQ(frames, 0);
  EXPECT_EQ(form->FTimer, 10);
  EXPECT_EQ(GameState, gsReset);
  EXPECT_EQ(display.Flips, 0);

  display.Drawable = true;
  StartPlaying();
  Tick(16);
  const int framesBefore = frames, flipsBefore = display.Flips, haicount = form->haicount, ftime = form->FTime;
  const double stripY = form->BackSprite->Items(0)->Y;
  display.Drawable = false;
  for (int i = 0; i < 10; ++i) Tick(50);
  EXPECT_EQ(frames, framesBefore);
  EXPECT_EQ(display.Flips, flipsBefore);
  EXPECT_EQ(form->haicount, haicount);
  EXPECT_EQ(form->FTime, ftime);
  EXPECT_EQ(form->BackSprite->Items(0)->Y, stripY);

  display.Drawable = true;
  form->FTimer = 0;
  Tick(15);  // the 500 ms of the dark ticks are not caught up
  EXPECT_EQ(frames, framesBefore);
  EXPECT_EQ(form->FTimer, 15);
}

TEST_F(FormTest, ButtonOneOnTheTitleStartsAFreshGame) {
  Tick(16);
  Score = 77;
  PlayerX = 5;
  PlayerY = 6;
  form->FCounter = 9;
  form->FTime = 9;
  form->wait = true;
  form->wait_n = "TEneB1";
  form->hai = 11;
  form->haicount = 50;

  Tick(16);  // no button: the title stays
  EXPECT_EQ(GameState, gsTitle);
  EXPECT_EQ(form->MyEngine, nullptr);

  Tick(20, true);
  ASSERT_EQ(GameState, gsPlay);
  ASSERT_NE(form->MyEngine, nullptr);
  EXPECT_EQ(Score, 0);
  EXPECT_EQ(PlayerX, 0);
  EXPECT_EQ(PlayerY, 0);
  EXPECT_EQ(form->FTimer, 0);
  EXPECT_EQ(form->FTime, 0);
  EXPECT_EQ(form->FCounter, 0);
  EXPECT_FALSE(form->wait);
  EXPECT_EQ(form->wait_n, "");
  EXPECT_EQ(form->hai, 6);
  EXPECT_EQ(form->haicount, 0);

  // The background comes before the ship, so it moves and draws first.
  const auto& top = form->MyEngine->Engine->ChildList();
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(top[0], form->BackSprite);
  EXPECT_EQ(top[1], form->Player);

  TMySprite* ship = form->Player;
  EXPECT_EQ(ship->X, 240.0);
  EXPECT_EQ(ship->Y, 400.0);
  EXPECT_EQ(ship->Image(), &form->DXImageList1.Items[1]);
  EXPECT_EQ(ship->Width, 22);
  EXPECT_EQ(ship->Height, 29);
  EXPECT_EQ(ship->Input(), &form->DXInput1);
  EXPECT_EQ(ship->Life(), 10.0);

  const auto& strips = form->BackSprite->ChildList();
  ASSERT_EQ(strips.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    auto* strip = dynamic_cast<TBackImg*>(strips[i]);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->X, 0.0);
    EXPECT_EQ(strip->Y, 384.0 - 96 * i);
    EXPECT_EQ(strip->Image(), &form->DXImageList2.Items[i]);
  }
}

TEST_F(FormTest, TitleScreenPixels) {
  Tick(16);
  Tick(16);
  ASSERT_EQ(display.Flips, 1);
  // The navy box, edges excluded on the right and bottom.
  EXPECT_EQ(Px(40, 40), clNavy);
  EXPECT_EQ(Px(599, 439), clNavy);
  EXPECT_EQ(Px(39, 40), clBlack);
  EXPECT_EQ(Px(40, 39), clBlack);
  EXPECT_EQ(Px(600, 439), clBlack);
  EXPECT_EQ(Px(599, 440), clBlack);
  EXPECT_EQ(Px(620, 10), clBlack);  // no side panel on the title
  // Three white texts and the red prompt, each in its own band.
  struct Band {
    TRect r;
    TColor colour, absent;
  };
  const Band bands[] = {
      {{110, 100, 600, 150}, clWhite, clRed},  // the game's kind, 30 points
      {{110, 200, 600, 270}, clWhite, clRed},  // the name, 40 points
      {{110, 300, 600, 320}, clWhite, clRed},  // the build, 12 points
      {{180, 360, 600, 400}, clRed, clWhite},  // the prompt, 20 points
  };
  for (const Band& b : bands) {
    SCOPED_TRACE(b.r.Top);
    EXPECT_GT(CountColour(b.r, b.colour), 20);
    EXPECT_EQ(CountColour(b.r, b.absent), 0);
  }
  // Between the texts the box is plain navy.
  EXPECT_EQ(CountColour({40, 160, 600, 195}, clNavy), 560 * 35);
  EXPECT_EQ(CountColour({40, 330, 600, 355}, clNavy), 560 * 25);
}

// The frame's black fill is left out where something opaque is drawn, so a
// colour left on the back surface must never outlive a frame: not on the
// title, not in play, nor where a city strip is hidden or the whole
// background is.
TEST_F(FormTest, NoPixelOfThePreviousPictureOutlivesAFrame) {
  constexpr TColor Stale = RGBColor(0x12, 0x34, 0x56);
  const auto staleLeft = [&] { return CountColour({0, 0, SurfaceWidth, SurfaceHeight}, Stale); };
  Tick(16);
  display.Surface().Fill(Stale);
  Tick(16);
  EXPECT_EQ(staleLeft(), 0) << "title";
  Tick(16, true);
  ASSERT_EQ(GameState, gsPlay);
  for (int i = 0; i < 120; ++i) Tick(16);
  display.Surface().Fill(Stale);
  Tick(16);
  EXPECT_EQ(staleLeft(), 0) << "play";

  TSprite* strip = nullptr;
  for (TSprite* s : form->BackSprite->ChildList())
    if (dynamic_cast<TBackImg*>(s) && s->Y <= 200 && 200 < s->Y + s->Height) strip = s;
  ASSERT_NE(strip, nullptr);
  strip->Visible = false;
  display.Surface().Fill(Stale);
  Tick(16);
  EXPECT_EQ(staleLeft(), 0) << "a strip hidden";
  EXPECT_EQ(Px(5, 200), clBlack);

  strip->Visible = true;
  form->BackSprite->Visible = false;
  display.Surface().Fill(Stale);
  Tick(16);
  EXPECT_EQ(staleLeft(), 0) << "the background hidden";
  EXPECT_GT(CountColour({0, 0, 480, 480}, clBlack), 480 * 400);
}

TEST_F(FormTest, SidePanelShowsLifeAsFifteenPixelsAPoint) {
  // The green runs from column 482 to 481 + 15 x (whole points of life),
  // right edge excluded: at 10 it covers the red exactly.
  struct Case {
    double life;
    int greenColumns;
    bool lifeText;
  };
  const Case cases[] = {
      {10.0, 149, true}, {9.99, 134, true}, {3.9, 44, true}, {1.0, 14, true},
      {0.5, 0, true},    {0.0, 0, false},   {-2.0, 0, false},
  };
  StartPlaying();
  const TRect gauge{482, 200, 631, 240};
  const TRect lifeText{485, 180, 560, 199};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.life);
    form->Player->SetLife(c.life);
    Tick(16);
    ASSERT_EQ(GameState, gsPlay);
    // The panel itself: navy up to column 638 and row 478.
    EXPECT_EQ(Px(480, 0), clNavy);
    EXPECT_EQ(Px(638, 478), clNavy);
    EXPECT_EQ(Px(639, 100), clBlack);
    EXPECT_EQ(Px(560, 479), clBlack);
    // The gauge, rows 200..239 and columns 482..630, on navy.
    EXPECT_EQ(CountColour(gauge, clGreen), c.greenColumns * 40);
    EXPECT_EQ(CountColour(gauge, clRed), (149 - c.greenColumns) * 40);
    if (c.greenColumns > 0) {
      EXPECT_EQ(Px(481 + c.greenColumns, 220), clGreen);
    }
    EXPECT_EQ(Px(481, 220), clNavy);
    EXPECT_EQ(Px(631, 220), clNavy);
    EXPECT_EQ(Px(500, 240), clNavy);
    if (c.lifeText) {
      EXPECT_GT(CountColour(lifeText, clWhite), 10);
    } else {
      EXPECT_EQ(CountColour(lifeText, clNavy), 75 * 19);
    }
  }
}

TEST_F(FormTest, SidePanelScoreFollowsTheScore) {
  StartPlaying();
  const TRect scoreText{485, 60, 638, 80};
  Tick(16);
  const auto zero = Region(scoreText);
  EXPECT_GT(CountColour(scoreText, clWhite), 10);
  Score = 12345;
  Tick(16);
  const auto more = Region(scoreText);
  EXPECT_NE(zero, more);
  Tick(16);
  EXPECT_EQ(Region(scoreText), more);
  Score = 0;
  Tick(16);
  EXPECT_EQ(Region(scoreText), zero);
}

TEST_F(FormTest, ResetFreesTheEngineAndShowsTheTitle) {
  StartPlaying();
  bool freed = false;
  new TWatched(form->MyEngine->Engine, freed);
  GameState = gsReset;
  const int flips = display.Flips;
  Tick(16);
  EXPECT_TRUE(freed);
  EXPECT_EQ(form->MyEngine, nullptr);
  EXPECT_EQ(form->Player, nullptr);
  EXPECT_EQ(GameState, gsTitle);
  EXPECT_EQ(display.Flips, flips);  // nothing drawn in the reset frame
}

TEST_F(FormTest, HoldingButtonOneThroughTheDeathStartsTheNextGameAfterOneTitleFrame) {
  StartPlaying();
  Tick(16, true);
  form->Player->DoHit(100.0);
  int deathFrames = 0;
  while (GameState == gsPlay && deathFrames < 1000) {
    Tick(16, true);
    ++deathFrames;
  }
  EXPECT_EQ(deathFrames, 299);
  ASSERT_EQ(GameState, gsReset);

  const int flips = display.Flips;
  Tick(16, true);  // the reset
  EXPECT_EQ(GameState, gsTitle);
  EXPECT_EQ(form->MyEngine, nullptr);
  EXPECT_EQ(display.Flips, flips);
  Tick(16, true);  // one title frame, and the button starts the next game
  EXPECT_EQ(display.Flips, flips + 1);
  EXPECT_EQ(Px(45, 45), clNavy);
  EXPECT_EQ(GameState, gsPlay);
  ASSERT_NE(form->Player, nullptr);
  EXPECT_EQ(form->Player->Life(), 10.0);
  Tick(16, true);  // a play frame at once
  EXPECT_EQ(display.Flips, flips + 2);
  EXPECT_EQ(Px(560, 10), clNavy);
}

TEST_F(FormTest, SecondGameStartsAfreshWithTheSameStage) {
  const std::vector<std::string> stage = form->Fscene;
  StartPlaying();
  for (int i = 0; i < 250; ++i) Tick(16, i % 2 == 0 && i < 60);
  Score = 40;
  ASSERT_GT(form->FCounter, 0);
  ASSERT_NE(PlayerY, 0.0);
  ASSERT_NE(form->hai, 6);

  GameState = gsReset;
  Tick(16);
  Tick(16, true);
  ASSERT_EQ(GameState, gsPlay);
  EXPECT_EQ(Score, 0);
  EXPECT_EQ(PlayerX, 0.0);
  EXPECT_EQ(PlayerY, 0.0);
  EXPECT_EQ(form->FCounter, 0);
  EXPECT_EQ(form->FTime, 0);
  EXPECT_EQ(form->hai, 6);
  EXPECT_EQ(form->haicount, 0);
  EXPECT_EQ(form->BackSprite->Count(), 6);
  EXPECT_EQ(form->BackSprite->Items(0)->Y, 384.0);
  EXPECT_EQ(form->Fscene, stage);

  // It plays from the first line: nothing enters before the 201st frame.
  for (int i = 1; i <= 201; ++i) {
    Tick(16);
    EXPECT_EQ(form->MyEngine->find("TEne12"), i == 201) << "frame " << i;
  }
}

TEST_F(FormTest, EscapeEndsTheProgramAndDestroyFreesTheGame) {
  int key = 65;
  form->FormKeyDown(key);
  EXPECT_FALSE(form->Terminated);
  EXPECT_EQ(key, 65);
  key = 27;
  form->FormKeyDown(key);
  EXPECT_TRUE(form->Terminated);
  EXPECT_EQ(key, 0);

  StartPlaying();
  bool freed = false;
  new TWatched(form->MyEngine->Engine, freed);
  form->FormDestroy();
  EXPECT_TRUE(freed);
  EXPECT_EQ(form->MyEngine, nullptr);
  EXPECT_TRUE(form->Fscene.empty());
}

}  // namespace
