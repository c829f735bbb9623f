// The game on a real SDL window (SDL's dummy video driver) that is hidden:
// the frame handler does nothing, the lag of those ticks is dropped rather
// than caught up, and replays, which always draw, go on.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <memory>
#include <string>
#include <vector>

#include "assets/Assets.h"
#include "devices/Display.h"
#include "devices/Sound.h"
#include "devices/events/SdlEvents.h"
#include "devices/sound/SdlSound.h"
#include "devices/video/GlProbe.h"
#include "devices/video/SdlWindow.h"
#include "devices/xprobe/XServer.h"
#include "shell/UnitForm.h"
#include "testkit/HeadlessGame.h"

namespace {

class HiddenWindowTest : public ::testing::Test {
 protected:
  HiddenWindowTest() {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    StartSdl(true);
    game = std::make_unique<THeadlessGame>([this](TFontLibrary& fonts) {
      auto d = std::make_unique<TSdlWindow>(fonts, TForm1::Caption, TWindowOptions{});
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
  TSdlWindow* display = nullptr;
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

// A sound of a form made anew (a replay gone back, a fresh game after one
// watched) is the same sound: it is loaded once and plays on the voices it
// had, however many forms come and go.
TEST(SdlSoundTest, TheSameSoundOfEachNewFormIsLoadedOnceAndKeepsItsVoices) {
  ASSERT_EQ(SDL_Init(0), 0);
  {
    TSdlSound sound;
    ASSERT_TRUE(sound.Initialized) << "the dummy sound driver should open";
    const int channels = Mix_AllocateChannels(-1);
    std::vector<std::unique_ptr<TDXWaveList>> forms;  // each its own lists, as each form has
    for (int form = 0; form < 40; ++form) {
      forms.push_back(std::make_unique<TDXWaveList>());
      LoadWaveList1(*forms.back());
      sound.Play(forms.back()->Items[1]);
      Mix_HaltChannel(-1);
    }
    EXPECT_EQ(Mix_AllocateChannels(-1), channels);
  }
  SDL_Quit();
}

// What SDL sends when an output goes: `which` is the opened device's id, or
// 0 for one that was never opened (an idle headset, a monitor's speakers).
void DeviceRemoved(SDL_AudioDeviceID which, bool capture) {
  SDL_Event e;
  SDL_zero(e);
  e.type = SDL_AUDIODEVICEREMOVED;
  e.adevice.which = which;
  e.adevice.iscapture = capture ? 1 : 0;
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

// Only the output the mixer opened, lost, leaves the game silent; it
// notices when it next starts a sound.
TEST(SdlSoundTest, OnlyTheOpenedOutputLostSilencesTheGame) {
  ASSERT_EQ(SDL_Init(0), 0);
  {
    TSdlSound sound;
    ASSERT_TRUE(sound.Initialized) << "the dummy sound driver should open";
    TDXWaveList waves;
    LoadWaveList1(waves);
    // The mixer's device, found the way any program can: the one open.
    SDL_AudioDeviceID ours = 0;
    for (SDL_AudioDeviceID id = 1; id < 64; ++id)
      if (SDL_GetAudioDeviceStatus(id) != SDL_AUDIO_STOPPED) {
        EXPECT_EQ(ours, 0u) << "more than one device open";
        ours = id;
      }
    ASSERT_NE(ours, 0u);
    struct Case {
      const char* what;
      SDL_AudioDeviceID which;
      bool capture;
    };
    for (const Case c : {Case{"an output never opened", 0, false}, Case{"another opened device", ours + 1, false},
                         Case{"a microphone", ours, true}}) {
      DeviceRemoved(c.which, c.capture);
      sound.Play(waves.Items[0]);
      EXPECT_TRUE(sound.Initialized) << c.what;
    }
    testing::internal::CaptureStderr();
    DeviceRemoved(ours, false);
    sound.Play(waves.Items[0]);
    EXPECT_FALSE(sound.Initialized);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "zephra: sound device lost: playing silent\n");
  }
  SDL_Quit();
}

// Where GL draws is told by its renderer's name, not by what the X server
// offers: NVIDIA's own driver renders directly without DRI.
TEST(GraphicsCard, TheRenderersNameTellsWhetherTheCpuDraws) {
  struct Case {
    const char* name;
    bool cpu;
  };
  for (const Case c : {
           Case{nullptr, true},  // no GL at all
           Case{"llvmpipe (LLVM 15.0.6, 256 bits)", true},
           Case{"softpipe", true},
           Case{"Software Rasterizer", true},
           Case{"swrast", true},
           Case{"NVIDIA GeForce GTX 1080/PCIe/SSE2", false},
           Case{"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
           Case{"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
           Case{"SVGA3D; build: RELEASE;  LLVM;", false},
           Case{"virgl (NVIDIA GeForce RTX 3060)", false},
       })
    EXPECT_EQ(CpuRendererName(c.name), c.cpu) << (c.name ? c.name : "no GL");
}

// SDL falls back on its software renderer where no other opens: the
// window draws into its own pixels instead.
TEST(GraphicsCard, SdlsSoftwareRendererIsTakenForTheCpu) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGB888);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  ASSERT_NE(renderer, nullptr);
  EXPECT_TRUE(RendererDrawsOnTheCpu(renderer));
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
}

// The X server's extensions tell, without loading GL, whether a card can
// draw: the lists as each kind of server gives them.
// Only a program whose entry answers the probe is run again as the probe:
// this one's entry would run every test again, each window test in it
// starting yet another.
TEST(GraphicsCard, AProgramThatDoesNotAnswerTheProbeIsNeverRunAgain) {
  EXPECT_EQ(ProbeGlRenderer(), "");
}

TEST(GraphicsCard, TheXServersExtensionsTellWhetherACardCanDraw) {
  const std::vector<std::string> common = {
      "BIG-REQUESTS", "Composite", "DAMAGE", "DOUBLE-BUFFER", "Generic Event Extension", "MIT-SCREEN-SAVER",
      "MIT-SHM",      "Present",   "RANDR",  "RECORD",        "RENDER",                  "SECURITY",
      "SHAPE",        "SYNC",      "X-Resource", "XC-MISC",  "XFIXES", "XINERAMA", "XInputExtension",
      "XKEYBOARD",    "XTEST",     "XVideo"};
  const auto with = [&](std::vector<std::string> more) {
    more.insert(more.end(), common.begin(), common.end());
    return more;
  };
  const std::vector<std::string> xvfb = with({"GLX"});
  const std::vector<std::string> mesaCard = with({"GLX", "DRI2", "DRI3", "DPMS", "XFree86-VidModeExtension"});
  const std::vector<std::string> nvidia = with({"GLX", "NV-CONTROL", "NV-GLX", "DPMS", "XFree86-VidModeExtension"});
  const std::vector<std::string> xdummy = with({"GLX", "DRI2", "DPMS", "XFree86-VidModeExtension"});
  const std::vector<std::string> noGlx = common;
  const std::vector<std::string> empty;
  struct Case {
    const char* server;
    const std::vector<std::string>* extensions;
    TGlCard card;
  };
  for (const Case& c : {
           Case{"Xvfb", &xvfb, TGlCard::NoCard},
           Case{"Xorg on a card with Mesa's driver (DRI3)", &mesaCard, TGlCard::Likely},
           Case{"Xorg with NVIDIA's driver", &nvidia, TGlCard::Likely},
           Case{"Xorg with the dummy driver (DRI2 listed all the same)", &xdummy, TGlCard::CannotTell},
           Case{"a server without GLX", &noGlx, TGlCard::NoCard},
           Case{"a server that lists nothing", &empty, TGlCard::NoCard},
           Case{"a server that answers nothing", nullptr, TGlCard::CannotTell},
       })
    EXPECT_EQ(GlCardOf(c.extensions), c.card) << c.server;
}

}  // namespace
