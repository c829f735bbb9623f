// How the 62.5 Hz game moves on a 60 Hz screen, on a simulated clock and a
// display double whose present, with vsync, waits for the screen's next
// refresh: paced by the wall clock, a frame now and then takes two steps
// (with vsync) or a refresh shows two steps at once (without); paced by the
// refresh (--sync-refresh), every refresh shows exactly one step more, and a
// recording of it replays exactly.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "automation/HeadlessGame.h"
#include "automation/Replay.h"
#include "automation/Trace.h"
#include "devices/Clock.h"
#include "shell/GameLoop.h"

namespace {

using namespace std::chrono_literals;
using TPoint = TWallTime::TTime;

// Time that passes only when the program sleeps or the display works.
struct TSimulatedTime final : TWallTime {
  TPoint now{};
  int sleeps = 0;  // the clock's sleeps that slept: its wake-ups
  TPoint Now() override { return now; }
  void SleepUntil(TPoint when) override {
    if (when > now) {
      now = when;
      ++sleeps;
    }
  }
};

// A 60 Hz screen. Drawing and handing over a picture takes 2 ms; with
// vsync, the present then waits for the next refresh, where the picture is
// shown. Each present notes when it came back and how many game steps the
// picture shows.
class TScreen final : public TDXDraw {
 public:
  static constexpr std::chrono::nanoseconds Refresh{16'666'667};

  TScreen(TFontLibrary& fonts, TSimulatedTime& time, bool vsync) : TDXDraw(fonts), time(time), vsync(vsync) {}

  static TPoint NextRefresh(TPoint t) { return TPoint{(t.time_since_epoch() / Refresh + 1) * Refresh}; }

  struct TPresent {
    TPoint at;
    long long steps;
  };
  const TForm1* form = nullptr;
  std::vector<TPresent> presents;

 protected:
  void Present(const TDirectDrawSurface&) override {
    time.now += 2ms;
    steps += form->MoveCount;
    if (vsync) time.now = NextRefresh(time.now);
    presents.push_back({time.now, steps});
  }

 private:
  TSimulatedTime& time;
  bool vsync;
  long long steps = 0;
};

struct TPacing {
  int frames = 0;             // game frames run
  int multiStepFrames = 0;    // of them, frames with MoveCount > 1
  int refreshes = 0;          // refreshes of the screen that showed a game picture
  int jumps = 0;              // of them, refreshes that showed two steps or more beyond the one before
  int repeats = 0;            // and refreshes that showed no step beyond it
  std::vector<int> lags;      // the lag of every tick
  int wakeups = 0;            // the clock's sleeps
  std::uint64_t elapsedMs = 0;  // the clock's readings from the first to the last tick
  std::string trace;          // the trace of every frame
};

// One simulated minute of the game (its title screen held with button 1,
// then play) on the 60 Hz screen.
TPacing RunMinute(bool syncRefresh, bool vsync, std::chrono::seconds length = 60s) {
  TSimulatedTime time;
  TScreen* screen = nullptr;
  THeadlessGame scene([&](TFontLibrary& fonts) {
    auto s = std::make_unique<TScreen>(fonts, time, vsync);
    screen = s.get();
    return s;
  });
  screen->form = scene.form.get();
  scene.input.Current.Include(isButton1);
  std::unique_ptr<TClockSource> clock;
  if (syncRefresh) clock = std::make_unique<TRefreshClock>(*screen, vsync, 60.0, time);
  else clock = std::make_unique<TLiveClock>(time);
  TGameLoop loop(*scene.form, *clock);
  TPacing p;
  scene.form->OnGameFrame = [&] {
    ++p.frames;
    p.multiStepFrames += scene.form->MoveCount > 1;
    p.trace += TraceLine(*scene.form, static_cast<std::uint64_t>(p.frames), scene.sound.TakeStarted(), false);
    p.trace += '\n';
  };
  scene.form->OnTick = [&](int lag, bool) { p.lags.push_back(lag); };
  const std::uint64_t start = scene.form->DXTimer1.NextDue() - 1;
  loop.Start(7);
  while (time.now < TPoint{length} && loop.Pass()) {
  }
  p.wakeups = time.sleeps;
  p.elapsedMs = scene.form->DXTimer1.NextDue() - 1 - start;
  // What each refresh showed: with vsync, the picture presented at it;
  // without, the last one handed over before it.
  std::vector<long long> shown;
  if (vsync) {
    for (const auto& present : screen->presents) shown.push_back(present.steps);
  } else {
    std::size_t next = 0;
    long long last = -1;
    for (TPoint r = TScreen::NextRefresh(TPoint{}); r < time.now; r = TScreen::NextRefresh(r)) {
      while (next < screen->presents.size() && screen->presents[next].at <= r) last = screen->presents[next++].steps;
      if (last >= 0) shown.push_back(last);
    }
  }
  p.refreshes = static_cast<int>(shown.size());
  for (std::size_t i = 1; i < shown.size(); ++i) {
    p.jumps += shown[i] - shown[i - 1] > 1;
    p.repeats += shown[i] == shown[i - 1];
  }
  return p;
}

TEST(Pacing, OnA60HzScreenSyncToRefreshShowsOneStepEachRefresh) {
  const TPacing clockVsync = RunMinute(false, true), clockTorn = RunMinute(false, false);
  const TPacing syncVsync = RunMinute(true, true), syncTorn = RunMinute(true, false);
  std::printf("one simulated minute on a 60 Hz screen: frames, frames of 2+ steps, refreshes showing 2+ steps, "
              "refreshes showing none\n");
  for (const auto& [what, p] : {std::pair{"wall clock, vsync      ", &clockVsync},
                                std::pair{"wall clock, no vsync   ", &clockTorn},
                                std::pair{"--sync-refresh, vsync  ", &syncVsync},
                                std::pair{"--sync-refresh, no vsync", &syncTorn}})
    std::printf("  %s %5d %5d %5d %5d\n", what, p->frames, p->multiStepFrames, p->jumps, p->repeats);

  // Paced by the wall clock, the game makes 62.5 steps a second for the
  // screen's 60 pictures: 150 steps a minute too many, each of which makes
  // some refresh show two. With vsync a frame takes them; without, a
  // picture is never shown.
  EXPECT_GT(clockVsync.multiStepFrames, 120);
  EXPECT_GT(clockVsync.jumps, 120);
  EXPECT_GT(clockTorn.jumps, 120);

  // Paced by the refresh: a frame a refresh, one step each, every refresh
  // showing the next one; each tick 16 ms, so the game runs at 60/62.5 of
  // its pace.
  for (const TPacing* p : {&syncVsync, &syncTorn}) {
    EXPECT_EQ(p->multiStepFrames, 0);
    EXPECT_EQ(p->jumps, 0);
    EXPECT_LE(p->repeats, 1);
    EXPECT_NEAR(p->frames, 3600, 2);
    for (int lag : p->lags) ASSERT_EQ(lag, 16);
  }
}

// The live clock sleeps until the next frame is due and hands the ticks it
// slept through over one by one, each at its own millisecond: one wake-up
// a frame, and the frame handler, its rate and a recording see a tick
// every millisecond, as from a clock that woke for each.
TEST(Pacing, TheLiveClockWakesOnceAFrameAndStillTicksEveryMillisecond) {
  for (const bool vsync : {false, true}) {
    SCOPED_TRACE(vsync ? "vsync" : "no vsync");
    const TPacing p = RunMinute(false, vsync);
    EXPECT_LE(p.wakeups, p.frames + 1);
    // The ticks cover the minute, a millisecond each but where a frame's
    // wait for the refresh ran past the ticks after it.
    std::uint64_t sum = 0;
    int longer = 0;
    for (int lag : p.lags) {
      sum += static_cast<std::uint64_t>(lag);
      longer += lag > 1;
    }
    EXPECT_EQ(sum, p.elapsedMs);
    EXPECT_LE(longer, p.frames);
    if (!vsync) {
      EXPECT_NEAR(p.frames, 3750, 2);  // 62.5 a second
      EXPECT_GT(p.lags.size(), 59000u);
    } else {
      EXPECT_NEAR(p.frames, 3600, 2);  // one a refresh
    }
  }
}

TEST(Pacing, WhatTheLiveAndSyncToRefreshClocksRecordReplaysExactly) {
  for (const bool syncRefresh : {true, false}) {
    SCOPED_TRACE(syncRefresh ? "--sync-refresh" : "wall clock");
    const TPacing live = RunMinute(syncRefresh, true, 20s);
    // The ticks as a recorder keeps them.
    TReplayRecorder recorder(7);
    TDXInputStates fire;
    fire.Include(isButton1);
    for (int lag : live.lags) recorder.Add(lag, fire);
    THeadlessGame scene;
    TReplayClock clock(recorder.Replay(), scene.input);
    TGameLoop loop(*scene.form, clock);
    std::string trace;
    std::uint64_t frame = 0;
    scene.form->OnGameFrame = [&] {
      trace += TraceLine(*scene.form, ++frame, scene.sound.TakeStarted(), false);
      trace += '\n';
    };
    loop.Start(7);
    loop.Run();
    EXPECT_GT(frame, 1000u);
    EXPECT_EQ(trace, live.trace);
  }
}

}  // namespace
