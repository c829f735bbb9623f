// The game on a real SDL window (SDL's dummy video driver) that is hidden:
// the frame handler does nothing, the lag of those ticks is dropped rather
// than caught up, and replays, which always draw, go on.
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>

#include "automation/HeadlessGame.h"
#include "devices/Display.h"
#include "devices/SdlBackend.h"
#include "devices/Sound.h"
#include "shell/UnitForm.h"

namespace {

class HiddenWindowTest : public ::testing::Test {
 protected:
  HiddenWindowTest() {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    StartSdlVideo();
    game = std::make_unique<THeadlessGame>([this](TFontLibrary& fonts) {
      auto d = std::make_unique<TSdlDisplay>(fonts, TForm1::Caption, TWindowOptions{});
      display = d.get();
      return d;
    });
    form = game->form.get();
    form->OnGameFrame = [this] { ++frames; };
    form->FormCreate(7, 0);
  }
  ~HiddenWindowTest() override {
    game.reset();
    SDL_Quit();
  }

  void Tick(int lag, bool button1 = false) {
    game->input.Current = {};
    if (button1) game->input.Current.Include(isButton1);
    form->DXTimer1Timer(lag);
  }
  void StartPlaying() {
    Tick(16);
    Tick(16, true);
    Tick(16);
    ASSERT_EQ(GameState, gsPlay);
    ASSERT_EQ(frames, 3);
  }

  std::unique_ptr<THeadlessGame> game;
  TSdlDisplay* display = nullptr;
  TForm1* form = nullptr;
  int frames = 0;
};

TEST_F(HiddenWindowTest, HiddenWindowStopsTheGameAndItsLagIsNotCaughtUp) {
  StartPlaying();
  const int haicount = form->haicount, ftime = form->FTime;
  SDL_HideWindow(display->Window());
  ASSERT_FALSE(display->CanDraw());
  for (int i = 0; i < 50; ++i) Tick(100);
  EXPECT_EQ(frames, 3);
  EXPECT_EQ(form->FTimer, 0);
  EXPECT_EQ(form->haicount, haicount);
  EXPECT_EQ(form->FTime, ftime);

  SDL_ShowWindow(display->Window());
  ASSERT_TRUE(display->CanDraw());
  Tick(16);
  EXPECT_EQ(frames, 4);
  EXPECT_EQ(form->MoveCount, 1);
  EXPECT_EQ(form->FTimer, 0);
  EXPECT_EQ(form->haicount, haicount + 1);
}

TEST_F(HiddenWindowTest, ReplaysDrawWhileHidden) {
  display->AlwaysDraw = true;
  StartPlaying();
  SDL_HideWindow(display->Window());
  ASSERT_TRUE(display->CanDraw());
  Tick(100);
  EXPECT_EQ(frames, 4);
  EXPECT_EQ(form->MoveCount, 6);
  EXPECT_EQ(form->FTimer, 4);
}

}  // namespace
