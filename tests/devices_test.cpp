// The devices under the game: the frame timer, the joystick dead zone and
// key table, the random generator, the canvas and the sound device.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "devices/Clock.h"
#include "devices/Display.h"
#include "devices/Input.h"
#include "devices/Random.h"
#include "devices/Sound.h"
#include "devices/Timer.h"
#include "devices/video/HeadlessDisplay.h"
#include "testkit/HeadlessGame.h"

namespace {

// ---------------------------------------------------------------------------
// Timer

struct TimerProbe {
  TDXTimer timer;
  std::vector<int> lags;
  TimerProbe() {
    timer.OnTimer = [this](int lag) { lags.push_back(lag); };
  }
  // Runs the idle loop at nowMs; returns the lag raised, or 0 for none.
  int At(std::uint64_t nowMs) {
    const std::size_t before = lags.size();
    const bool raised = timer.Idle(nowMs);
    EXPECT_EQ(raised, lags.size() == before + 1);
    return raised ? lags.back() : 0;
  }
};

TEST(Timer, RaisesTicksWithTheMillisecondsSinceThePreviousOne) {
  TimerProbe p;
  EXPECT_EQ(p.At(5), 0);  // not enabled
  p.timer.SetEnabled(true, 1000);
  EXPECT_EQ(p.At(1000), 0);  // less than the interval since enabling
  EXPECT_EQ(p.At(1001), 1);
  EXPECT_EQ(p.At(1001), 0);
  EXPECT_EQ(p.At(1251), 250);  // a stall is handed on whole
  EXPECT_EQ(p.At(1252), 1);

  p.timer.SetEnabled(false, 1300);
  EXPECT_EQ(p.At(2000), 0);
  p.timer.SetEnabled(true, 5000);  // the first tick counts from here
  EXPECT_EQ(p.At(5003), 3);
}

TEST(Timer, ALagPastWhatAnIntHoldsIsHandedOnAsTheMost) {
  TimerProbe p;
  p.timer.SetEnabled(true, 0);
  EXPECT_EQ(p.At(2147483647), 2147483647);
  EXPECT_EQ(p.At(2147483647 + (std::uint64_t(1) << 40)), 2147483647);
}

TEST(Timer, LagCountIsInWholeIntervals) {
  TimerProbe p;
  p.timer.Interval = 5;
  p.timer.SetEnabled(true, 0);
  EXPECT_EQ(p.At(4), 0);
  EXPECT_EQ(p.At(12), 2);
  EXPECT_EQ(p.At(16), 0);
  EXPECT_EQ(p.At(17), 1);
}

TEST(Timer, FrameRateIsMeasuredOverAtLeastOneSecondAndRoundedHalfToEven) {
  TimerProbe p;
  p.timer.SetEnabled(true, 0);
  std::uint64_t now = 0;
  for (int i = 0; i < 62; ++i) p.At(now += 16);
  EXPECT_EQ(now, 992u);
  EXPECT_EQ(p.timer.FrameRate, 0);  // not a second yet
  p.At(now += 16);                  // 63 ticks in 1008 ms: 62.5
  EXPECT_EQ(p.timer.FrameRate, 62);

  // The count starts again: 3 ticks in 2000 ms, 1.5.
  p.At(now += 1);
  p.At(now += 1);
  p.At(now += 1998);
  EXPECT_EQ(p.timer.FrameRate, 2);

  // 1 tick in 2000 ms, 0.5.
  p.At(now += 2000);
  EXPECT_EQ(p.timer.FrameRate, 0);

  for (int i = 0; i < 1000; ++i) p.At(now += 1);
  EXPECT_EQ(p.timer.FrameRate, 1000);
}

// ---------------------------------------------------------------------------
// Input

TEST(Input, TheJoystickDeadZoneIsHalfTheTravel) {
  struct Case {
    int value;
    int want;
  };
  // SDL's axes run from -32768 to 32767; the midpoint is -0.5.
  const Case cases[] = {
      {0, 0},       {-1, 0},          {-13107, 0}, {13107, 0},  // 40 %
      {-19661, -1}, {19660, 1},                                 // 60 %
      {-16384, 0},  {16383, 0},                                 // just inside half the travel
      {-16385, -1}, {16384, 1},                                 // just beyond it
      {-32768, -1}, {32767, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(AxisDirection(c.value, -32768, 32767, 50), c.want) << c.value;

  // Another range: 0..1000 around 500.
  EXPECT_EQ(AxisDirection(250, 0, 1000, 50), 0);
  EXPECT_EQ(AxisDirection(249, 0, 1000, 50), -1);
  EXPECT_EQ(AxisDirection(751, 0, 1000, 50), 1);
}

TEST(Input, TheKeyTableBindsTheSixStatesTheGameReads) {
  const std::uint8_t want[6][3] = {
      {0x4B, 0x26, 0x68},  // up: K, Up, numeric-pad 8
      {0x4A, 0x28, 0x62},  // down: J, Down, numeric-pad 2
      {0x48, 0x25, 0x64},  // left: H, Left, numeric-pad 4
      {0x4C, 0x27, 0x66},  // right: L, Right, numeric-pad 6
      {0x5A, 0x20, 0x00},  // button 1: Z, Space
      {0x58, 0x0D, 0x00},  // button 2: X, Enter
  };
  for (int s = 0; s < InputStateCount; ++s)
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(DefaultKeyAssigns[s][k], s < 6 ? want[s][k] : 0) << "state " << s << " key " << k;
  EXPECT_EQ(isButton1, 4);
  EXPECT_EQ(isButton32, 35);
}

// ---------------------------------------------------------------------------
// Random generator

TEST(RandomGenerator, FollowsTheLinearCongruentialRule) {
  // seed := seed * 134775813 + 1 (mod 2^32); value := (seed * n) >> 32.
  TRandomGenerator g;
  g.SetSeed(12345);
  EXPECT_EQ(g.Random(100), 38u);  // seed 1655067934
  EXPECT_EQ(g.Seed(), 1655067934u);
  EXPECT_EQ(g.Random(470), 135u);  // seed 1242767767
  EXPECT_EQ(g.Random(460), 36u);   // seed 342459380
  EXPECT_EQ(g.Random(3), 1u);      // seed 2377737157
  EXPECT_EQ(g.Random(50), 31u);    // seed 2721613530
  EXPECT_EQ(g.Seed(), 2721613530u);

  g.SetSeed(0);
  EXPECT_EQ(g.Random(10), 0u);  // seed 1
  EXPECT_EQ(g.Seed(), 1u);
  g.SetSeed(0xFFFFFFFFu);
  EXPECT_EQ(g.Random(1000), 968u);  // seed 4160191484, wrapped
  EXPECT_EQ(g.Seed(), 4160191484u);
}

TEST(RandomGenerator, RandomOfOneIsAlwaysZeroButStillDraws) {
  TRandomGenerator g;
  g.SetSeed(777);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(g.Random(1), 0u);
  TRandomGenerator h;
  h.SetSeed(777);
  for (int i = 0; i < 1000; ++i) h.Random(50);
  EXPECT_EQ(g.Seed(), h.Seed());
}

TEST(RandomGenerator, TheGamesRandomDrawsFromTheOneGenerator) {
  const std::uint32_t saved = RandomGenerator.Seed();
  RandomGenerator.SetSeed(12345);
  EXPECT_EQ(Random(100), 38);
  EXPECT_EQ(RandomGenerator.Seed(), 1655067934u);
  RandomGenerator.SetSeed(saved);
}

// ---------------------------------------------------------------------------
// Canvas

class CanvasTest : public ::testing::Test {
 protected:
  static constexpr TColor Sentinel = RGBColor(0x21, 0x43, 0x65);
  TFontLibrary fonts;
  THeadlessDisplay display{fonts};
  TDirectDrawSurface& surface = display.Surface();
  TCanvas& canvas = surface.Canvas();

  void SetUp() override {
    surface.Fill(Sentinel);
    canvas.Font.Name = TForm1::FontName;
    canvas.Font.Size = 9;
    canvas.Font.Color = clWhite;
    canvas.Brush.Color = clNavy;
  }

  // The smallest rectangle holding every pixel that is no longer the sentinel.
  TRect Changed() const {
    TRect r{SurfaceWidth, SurfaceHeight, 0, 0};
    for (int y = 0; y < SurfaceHeight; ++y)
      for (int x = 0; x < SurfaceWidth; ++x)
        if (surface.Pixel(x, y) != Sentinel) {
          r.Left = std::min(r.Left, x);
          r.Top = std::min(r.Top, y);
          r.Right = std::max(r.Right, x + 1);
          r.Bottom = std::max(r.Bottom, y + 1);
        }
    return r;
  }

  int Count(const TRect& r, TColor c) const {
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) n += surface.Pixel(x, y) == c;
    return n;
  }

  std::vector<TColor> Block(const TRect& r) const {
    std::vector<TColor> out;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) out.push_back(surface.Pixel(x, y));
    return out;
  }
};

TEST_F(CanvasTest, FillRectLeavesOutTheRightAndBottomEdges) {
  canvas.Brush.Color = clRed;
  canvas.FillRect({10, 20, 30, 25});
  EXPECT_EQ(Changed(), (TRect{10, 20, 30, 25}));
  EXPECT_EQ(Count({10, 20, 30, 25}, clRed), 20 * 5);

  surface.Fill(Sentinel);
  canvas.FillRect({30, 25, 30, 40});  // no width
  canvas.FillRect({40, 25, 35, 40});  // right before left
  EXPECT_EQ(Changed(), (TRect{SurfaceWidth, SurfaceHeight, 0, 0}));

  canvas.FillRect({640, 480, 700, 500});  // clipped to the surface
  EXPECT_EQ(Changed(), (TRect{640, 480, 650, 490}));

  // Grey levels too, and rectangles reaching past the top-left corner.
  const TColor grey = RGBColor(0x80, 0x80, 0x80);
  surface.Fill(Sentinel);
  canvas.Brush.Color = grey;
  canvas.FillRect({-5, -5, 3, 2});
  EXPECT_EQ(Changed(), (TRect{0, 0, 3, 2}));
  EXPECT_EQ(Count({0, 0, 3, 2}, grey), 6);
}

// Every pixel outside the kept rectangles takes the colour, every pixel
// inside keeps what it had: overlapping, touching, empty and off-surface
// rectangles, and a colour that is not a grey; frame after frame, with the
// sentinel painted over some of it in between.
TEST_F(CanvasTest, FillOutsideLeavesExactlyTheKeptRectangles) {
  const std::vector<std::vector<TRect>> cases = {
      {},
      {{0, 0, SurfaceWidth, SurfaceHeight}},
      {{480, 0, 639, 479}, {0, -17, 480, 79}, {0, 79, 480, 176}, {0, 176, 480, 272}, {0, 272, 480, 369},
       {0, 369, 480, 466}, {0, 466, 480, 563}},
      {{10, 10, 50, 50}, {30, 30, 90, 60}, {90, 30, 120, 60}, {5, 5, 5, 40}, {70, 70, 60, 80}},
      {{-30, 400, 20, 600}, {600, -10, 700, 20}, {700, 100, 800, 200}},
  };
  const TRect scribbles[] = {{630, 0, 650, 300}, {0, 470, 650, 490}, {5, 5, 6, 6}, {0, 0, SurfaceWidth, SurfaceHeight}};
  for (const TColor c : {clBlack, clRed}) {
    for (const auto& kept : cases) {
      surface.Fill(Sentinel);
      for (const TRect& scribble : scribbles) {
        surface.FillOutside(c, kept);
        int wrong = 0;
        for (int y = 0; y < SurfaceHeight; ++y)
          for (int x = 0; x < SurfaceWidth; ++x) {
            bool inside = false;
            for (const TRect& r : kept) inside |= r.Left <= x && x < r.Right && r.Top <= y && y < r.Bottom;
            wrong += surface.Pixel(x, y) != (inside ? Sentinel : c);
          }
        EXPECT_EQ(wrong, 0) << kept.size() << " rectangles, colour " << c;
        // Over the gaps and the kept alike: inside still holds the sentinel.
        canvas.Brush.Color = Sentinel;
        canvas.FillRect(scribble);
      }
    }
  }
}

TEST_F(CanvasTest, TextOutWritesOnAnOpaqueBoxOfTheBrushColour) {
  const std::string text = "Score 12345";
  canvas.TextOut(50, 60, text);
  const TRect box = Changed();
  EXPECT_EQ(box.Left, 50);
  EXPECT_EQ(box.Top, 60);
  ASSERT_GT(box.Right - box.Left, 20);
  ASSERT_GT(box.Bottom - box.Top, 8);
  EXPECT_EQ(Count(box, Sentinel), 0) << "the box is opaque";
  EXPECT_GT(Count(box, clNavy), 0);
  EXPECT_GT(Count(box, clWhite), 0);
  const auto first = Block(box);

  // The same text again, elsewhere: the same picture.
  surface.Fill(Sentinel);
  canvas.TextOut(200, 100, text);
  EXPECT_EQ(Changed(), (TRect{200, 100, 200 + box.Right - box.Left, 100 + box.Bottom - box.Top}));
  EXPECT_EQ(Block(Changed()), first);

  // The same text in other colours is not the remembered picture.
  surface.Fill(Sentinel);
  canvas.Brush.Color = clGreen;
  canvas.Font.Color = clRed;
  canvas.TextOut(50, 60, text);
  EXPECT_EQ(Changed(), box);
  EXPECT_EQ(Count(box, clNavy), 0);
  EXPECT_EQ(Count(box, clWhite), 0);
  EXPECT_GT(Count(box, clGreen), 0);
  EXPECT_GT(Count(box, clRed), 0);
}

TEST_F(CanvasTest, ChangedTextIsWrittenAnew) {
  canvas.TextOut(10, 10, "FPS 60");
  const auto before = Block(Changed());
  surface.Fill(Sentinel);
  canvas.TextOut(10, 10, "FPS 61");
  EXPECT_NE(Block(Changed()), before);
  surface.Fill(Sentinel);
  canvas.TextOut(10, 10, "FPS 60");
  EXPECT_EQ(Block(Changed()), before);
}

// ---------------------------------------------------------------------------
// Sound

class CountingSound : public TDXSound {
 public:
  int voices = 0;
  void SetPaused(bool) override {}

 protected:
  void StartVoice(TWave&) override { ++voices; }
};

TEST(Sound, PlaysOnlyWhileInitialisedAndNotesWhatStarted) {
  THeadlessGame scene;
  CountingSound sound;
  scene.form->DXWaveList1.Items.DXSound = &sound;
  auto& shot = scene.form->DXWaveList1.Items.Find("弾");
  auto& boom = scene.form->DXWaveList1.Items.Find("爆発");

  shot.Play(false);
  EXPECT_EQ(sound.voices, 0);
  EXPECT_TRUE(sound.TakeStarted().empty());

  sound.Initialized = true;
  shot.Play(false);
  boom.Play(false);
  shot.Play(false);  // again while it may still play: another voice
  EXPECT_EQ(sound.voices, 3);
  EXPECT_EQ(sound.TakeStarted(), (std::vector<std::string>{"弾", "爆発", "弾"}));
  EXPECT_TRUE(sound.TakeStarted().empty());
}

TEST(Sound, TheGamePlaysByNameThroughTheFormsDevice) {
  THeadlessGame scene;
  PlayWave("PowerUp");
  PlayWave("Pin");
  EXPECT_EQ(scene.Sounds(), (std::vector<std::string>{"PowerUp", "Pin"}));
  scene.sound.Initialized = false;
  PlayWave("beam");
  EXPECT_TRUE(scene.Sounds().empty());
}

// ---------------------------------------------------------------------------
// The browser's frame clock

TEST(FrameClock, HeldItStandsAtItsLastReadingAndGoesOnFromThere) {
  using namespace std::chrono;
  TFrameClock clock;
  clock.Start();
  std::this_thread::sleep_for(milliseconds(20));
  const std::uint64_t before = clock.Next(0).value();
  EXPECT_GE(before, 20u);
  // Paused between two frames: the time since the last frame is not the game's.
  std::this_thread::sleep_for(milliseconds(20));
  clock.Hold();
  std::this_thread::sleep_for(milliseconds(40));
  EXPECT_EQ(clock.Next(0).value(), before);
  EXPECT_EQ(clock.Next(0).value(), before);
  const auto released = steady_clock::now();
  clock.Release();
  const std::uint64_t after = clock.Next(0).value();
  const auto since = duration_cast<milliseconds>(steady_clock::now() - released).count();
  EXPECT_GE(after, before);
  EXPECT_LE(after, before + static_cast<std::uint64_t>(since) + 1) << "it caught up on the time it was held";
}

}  // namespace
