// The game on a real SDL window (SDL's dummy video driver) that is hidden:
// the frame handler does nothing, the lag of those ticks is dropped rather
// than caught up, and replays, which always draw, go on.
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>

#include "automation/Replay.h"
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
    display = std::make_unique<TSdlDisplay>(fonts, TForm1::Caption, TWindowOptions{});
    sound.Initialized = true;
    form = std::make_unique<TForm1>(TFormDevices{display.get(), &input, &sound});
    Form1 = form.get();
    form->OnGameFrame = [this] { ++frames; };
    form->FormCreate(7, 0);
  }
  ~HiddenWindowTest() override {
    form.reset();
    Form1 = nullptr;
    display.reset();
    SDL_Quit();
  }

  void Tick(int lag, bool button1 = false) {
    input.Current = {};
    if (button1) input.Current.Include(isButton1);
    form->DXTimer1Timer(lag);
  }
  void StartPlaying() {
    Tick(16);
    Tick(16, true);
    Tick(16);
    ASSERT_EQ(GameState, gsPlay);
    ASSERT_EQ(frames, 3);
  }

  TFontLibrary fonts;
  std::unique_ptr<TSdlDisplay> display;
  TDXSound sound;
  TReplayInput input;
  std::unique_ptr<TForm1> form;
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
