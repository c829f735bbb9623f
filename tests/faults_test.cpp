// The game on a real SDL window (SDL's dummy video driver) that is hidden:
// the frame handler does nothing, the lag of those ticks is dropped rather
// than caught up, and replays, which always draw, go on.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <memory>

#include "assets/Assets.h"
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

namespace {

// A paused game holds its sounds where they are and lets them go on after.
TEST(SdlSoundTest, PauseHoldsEveryVoiceAndResumeLetsThemGoOn) {
  ASSERT_EQ(SDL_Init(0), 0);
  {
    TSdlSound sound;
    ASSERT_TRUE(sound.Initialized) << "the dummy sound driver should open";
    TDXWaveList waves;
    LoadWaveList1(waves);
    sound.Play(waves.Items[1]);
    sound.Play(waves.Items[1]);
    ASSERT_EQ(Mix_Playing(-1), 2);
    // The mixer marks a paused voice with SDL's clock reading, and a reading
    // of 0 reads as not paused: a game is always older than its first
    // millisecond, this test need not be.
    while (SDL_GetTicks64() == 0) SDL_Delay(1);
    sound.SetPaused(true);
    EXPECT_EQ(Mix_Paused(-1), 2);
    sound.SetPaused(false);
    EXPECT_EQ(Mix_Paused(-1), 0);
    EXPECT_EQ(Mix_Playing(-1), 2);
  }
  SDL_Quit();
}

}  // namespace
