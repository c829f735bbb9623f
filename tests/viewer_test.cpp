// Watching a replay with the viewer's keys: whatever is pressed, the game plays as the straight run played it;
// a jump lands on the straight run's frame and picture; fast speeds draw no
// more often than a screen shows; and what is shown goes over the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "devices/sound/HeadlessSound.h"
#include "devices/video/HeadlessDisplay.h"
#include "replays/ReplayViewer.h"
#include "shell/UnitForm.h"
#include "tests/Play.h"
#include "traces/Trace.h"

namespace {

// A game started at once and played with a tick of 16 ms each frame.
TReplay EvenPlay(std::uint64_t frames) {
  TReplay replay;
  replay.Seed = 21;
  replay.Runs = {{16, 2, {}}, {16, frames - 2, States({isButton1, isLeft})}};
  return replay;
}

// A wall clock that moves only when slept on, or when the test moves it.
class FakeWall final : public TWallTime {
 public:
  TTime Now() override { return t; }
  void SleepUntil(TTime until) override { t = std::max(t, until); }
  double Ms() const { return std::chrono::duration<double, std::milli>(t - start).count(); }
  TTime t{std::chrono::seconds(100)};
  const TTime start = t;
};

// The window: the pictures it is handed, with the frame each showed.
class Screen final : public TDXDraw, public TWindow {
 public:
  explicit Screen(TFontLibrary& fonts) : TDXDraw(fonts) {}
  bool Fullscreen() const override { return false; }
  void SetFullscreen(bool) override {}
  void Repaint() override { ++repaints; }
  int presents = 0, repaints = 0;
  std::function<void()> onPresent;  // as the overlays are drawn over a picture

 protected:
  void Present(const TDirectDrawSurface&) override {
    ++presents;
    if (onPresent) onPresent();
  }
};

// A sound device that notes the voices it starts.
class Voices final : public TDXSound {
 public:
  Voices() { Initialized = true; }
  void SetPaused(bool) override {}
  int started = 0;

 protected:
  void StartVoice(TWave&) override { ++started; }
};

// Presses keys as the test says at each pass; a wait for the window moves
// the wall clock as the wait would.
class Keyboard final : public TEventSource {
 public:
  explicit Keyboard(FakeWall& wall) : wall(wall) {}
  std::function<void(TWindowKeys&)> each;
  bool Pump(TWindowKeys& keys) override {
    if (each) each(keys);
    return true;
  }
  void Wait(int ms) override { wall.t += std::chrono::milliseconds(ms); }

 private:
  FakeWall& wall;
};

std::size_t PictureHash(TDXDraw& display) {
  std::string pixels;
  for (int y = 0; y < SurfaceHeight; ++y)
    for (int x = 0; x < SurfaceWidth; ++x) pixels += std::to_string(display.Surface().Pixel(x, y)) + ",";
  return std::hash<std::string>()(pixels);
}

// Each frame of a replay's straight run: its trace line with the sprites.
std::vector<std::string> StraightLines(const TReplay& replay) {
  TFontLibrary fonts;
  THeadlessDisplay display(fonts);
  THeadlessSound sound(true);
  TReplayPosition run(replay, *replay.Seed, display, sound);
  std::vector<std::string> lines;
  run.OnFrame = [&](std::uint64_t frame) { lines.push_back(TraceLine(run.Form(), frame, sound.TakeStarted(), true)); };
  run.RunTo(UINT64_MAX);
  return lines;
}

// A viewer on the test's devices, with what it reports.
struct Watching {
  explicit Watching(const TReplay& replay)
      : screen(fonts),
        keyboard(wall),
        controls(screen, sound),
        layer(screen, "face"),
        keys(controls),
        viewer(replay, *replay.Seed, {}, TViewerDevices{screen, screen, sound, &keyboard, wall, layer, keys}, controls,
               TViewerHints{{"P pause"}}) {
    viewer.OnFrame = [this](const TForm1& form, std::uint64_t frame) {
      const auto sounds = sound.TakeStarted();
      // A jump runs with the sound quiet: the frame it lands on is reported so.
      reports.push_back({frame, sounds.size(), sound.Quiet()});
      lines[frame] = TraceLine(form, frame, sounds, true);
      if (screen.presents != presentsSeen) shown = frame;
      presentsSeen = screen.presents;
      if (onFrame) onFrame(frame);
    };
  }
  // Passes until it is over; false when it never was.
  bool RunOut() {
    for (int pass = 0; pass < 10000000; ++pass)
      if (!viewer.Pass()) return true;
    return false;
  }
  // Presses keys the first time the viewer stands at a frame.
  void At(std::map<std::uint64_t, std::vector<TWindowKey>> script) {
    keyboard.each = [this, script](TWindowKeys& keys) mutable {
      const std::uint64_t f = viewer.Frame();
      if (auto it = script.find(f); it != script.end()) {
        const std::vector<TWindowKey> pressed = it->second;
        script.erase(it);  // each once
        for (TWindowKey k : pressed) keys.Pressed(k);
      }
      if (more) more(keys);
    };
  }

  TFontLibrary fonts;
  FakeWall wall;
  Screen screen;
  Voices sound;
  Keyboard keyboard;
  TControls controls;
  TOverlayLayer layer;
  TInputStack keys;
  TReplayViewer viewer;
  struct Report {
    std::uint64_t frame;
    std::size_t sounds;
    bool landed;
  };
  std::vector<Report> reports;  // in the order they came
  std::map<std::uint64_t, std::string> lines;
  std::function<void(std::uint64_t)> onFrame;
  std::function<void(TWindowKeys&)> more;  // after the script, each pass
  std::uint64_t shown = 0;  // the last frame handed to the screen
  int presentsSeen = 0;
};

// ---------------------------------------------------------------------------
// Watching

TEST(ReplayViewer, PauseStepsAndSpeedsChangeWhenTheTicksComeNeverWhatTheyDo) {
  const TReplay replay = RandomPlay(104729, 3000);
  const std::vector<std::string> straight = StraightLines(replay);
  Watching w(replay);
  // Faster up to 8x and past it, a pause at 8x with ten steps in it, slower
  // to 1/4x and past it, a step from playing (which pauses) and ten more.
  using K = TWindowKey;
  w.At({{100, {K::Faster, K::Faster, K::Faster, K::Faster}},
        {900, {K::Pause}},
        {1500, {K::Slower, K::Slower, K::Slower, K::Slower, K::Slower, K::Slower}},
        {1550, {K::StepFrame}},
        {1600, {K::Faster, K::Faster, K::Pause, K::Pause}}});
  int steps = 0;
  w.more = [&](TWindowKeys& keys) {
    if (!w.controls.Paused()) return;  // playing, or a step under way
    if (steps < 10 || (w.viewer.Frame() >= 1550 && steps < 20)) {
      ++steps;
      keys.Pressed(K::StepFrame);
    } else {
      keys.Pressed(K::Pause);
    }
  };
  ASSERT_TRUE(w.RunOut());
  EXPECT_EQ(w.viewer.Over(), TReplayViewer::TOver::Ended);
  EXPECT_EQ(steps, 20);
  // Every frame once, in order, as the straight run had it.
  ASSERT_EQ(w.reports.size(), straight.size());
  for (std::size_t i = 0; i < straight.size(); ++i) {
    ASSERT_EQ(w.reports[i].frame, i + 1);
    ASSERT_EQ(w.lines[i + 1], straight[i]) << "frame " << i + 1;
  }
}

TEST(ReplayViewer, EachSpeedPlaysAtItsShareOfTheRecordedPaceAndPauseHoldsIt) {
  // Frames of 16 ms each: 100 frames take 1.6 s at 1x.
  Watching w(EvenPlay(1000));
  std::map<std::uint64_t, double> at;  // the wall clock at each frame
  w.onFrame = [&](std::uint64_t f) { at[f] = w.wall.Ms(); };
  const std::map<std::uint64_t, TWindowKey> keys = {{100, TWindowKey::Faster},  {200, TWindowKey::Faster},
                                                    {300, TWindowKey::Faster},  {400, TWindowKey::Slower},
                                                    {500, TWindowKey::Slower},  {600, TWindowKey::Slower},
                                                    {700, TWindowKey::Slower},  {750, TWindowKey::Slower},
                                                    {780, TWindowKey::Pause}};
  std::uint64_t pressed = 0;
  double pausedAt = 0;
  w.keyboard.each = [&](TWindowKeys& k) {
    const std::uint64_t f = w.viewer.Frame();
    if (auto it = keys.find(f); it != keys.end() && pressed != f) {
      pressed = f;
      k.Pressed(it->second);
      if (it->second == TWindowKey::Pause) pausedAt = w.wall.Ms();
    }
    // Held for ten seconds of the wall clock.
    if (w.controls.PauseOn() && w.wall.Ms() >= pausedAt + 10000) k.Pressed(TWindowKey::Pause);
  };
  ASSERT_TRUE(w.RunOut());
  auto took = [&](std::uint64_t from, std::uint64_t to) { return at[to] - at[from]; };
  // 100 frames at each speed: 2x, 4x, 8x, 4x, 2x, 1x, then 50 at 1/2x and
  // 30 at 1/4x.
  EXPECT_NEAR(took(2, 100), 98 * 16.0, 1);
  EXPECT_NEAR(took(101, 200), 99 * 8.0, 1);
  EXPECT_NEAR(took(201, 300), 99 * 4.0, 1);
  EXPECT_NEAR(took(301, 400), 99 * 2.0, 1);
  EXPECT_NEAR(took(401, 500), 99 * 4.0, 1);
  EXPECT_NEAR(took(501, 600), 99 * 8.0, 1);
  EXPECT_NEAR(took(601, 700), 99 * 16.0, 1);
  EXPECT_NEAR(took(701, 750), 49 * 32.0, 1);
  EXPECT_NEAR(took(751, 780), 29 * 64.0, 1);
  // Paused at frame 780 for ten seconds, it goes on where it stood.
  EXPECT_NEAR(took(780, 781), 10000 + 64.0, 12);
  EXPECT_EQ(SpeedText(ReplaySpeeds[w.viewer.SpeedIndex()]), "1/4x");
}

TEST(ReplayViewer, FastSpeedsDrawAFrameOnlyAsOftenAsTheScreenShowsOneAndPauseOnADrawnOne) {
  Watching w(EvenPlay(3000));
  std::map<std::uint64_t, double> at;
  std::map<std::uint64_t, int> presents;
  std::string line;
  w.screen.onPresent = [&] { line = w.viewer.Line(); };
  w.onFrame = [&](std::uint64_t f) {
    at[f] = w.wall.Ms();
    presents[f] = w.screen.presents;
  };
  std::uint64_t pressed = 0;
  w.keyboard.each = [&](TWindowKeys& k) {
    const std::uint64_t f = w.viewer.Frame();
    if (f == 300 && pressed < 300) {
      pressed = 300;
      for (int i = 0; i < 3; ++i) k.Pressed(TWindowKey::Faster);  // 8x
    }
    if (f == 1801 && pressed < 1801) {
      pressed = 1801;
      k.Pressed(TWindowKey::Pause);
    }
    if (pressed == 1801 && w.controls.Paused()) w.viewer.Stop();
  };
  ASSERT_TRUE(w.RunOut());
  // At 1x each frame is drawn.
  EXPECT_EQ(presents[300] - presents[1], 299);
  // At 8x, 1,500 frames in 3 s: a picture every 16 ms at most, and near
  // as many as that.
  const double ms = at[1800] - at[301];
  EXPECT_NEAR(ms, 1499 * 2.0, 1);
  const int drawn = presents[1800] - presents[301];
  EXPECT_LE(drawn, ms / 16 + 1);
  EXPECT_GE(drawn, ms / 16 / 2);
  // Paused where the last frame was not drawn, it stops one frame on, and
  // that frame is shown, with its own number on the line.
  EXPECT_EQ(w.viewer.Frame(), w.shown);
  EXPECT_NE(line.find("frame " + std::to_string(w.shown) + " "), std::string::npos) << line;
  EXPECT_LE(w.viewer.Frame(), 1803u);
  EXPECT_TRUE(w.controls.PauseOn());
}

TEST(ReplayViewer, AJumpLandsOnTheFrameAndPictureOfAStraightRunQuietlyAndPlaysOnFromThere) {
  const TReplay replay = RandomPlay(7919, 4000);
  const std::vector<std::string> straight = StraightLines(replay);
  const std::uint64_t last = straight.size();
  using K = TWindowKey;
  // Where each press is made, and the frame it lands on: 10 s is 625 frames;
  // back it stops at the first, and on past the end at the last.
  const std::map<std::uint64_t, std::vector<K>> presses = {
      {1300, {K::JumpBack}}, {700, {K::JumpOn}}, {1400, {K::ToStart}}, {40, {K::JumpBack, K::JumpOn}},
      {660, {K::JumpOn}},    {2000, {K::JumpOn, K::JumpOn, K::JumpOn, K::JumpOn, K::JumpOn}}};
  const std::vector<std::uint64_t> targets = {626, 1285, 675, 1325, 1, last};
  // The straight run's pictures at the frames landed on.
  std::map<std::uint64_t, std::size_t> pictures;
  {
    TFontLibrary fonts;
    THeadlessDisplay display(fonts);
    THeadlessSound sound(true);
    TReplayPosition run(replay, *replay.Seed, display, sound);
    run.OnFrame = [&](std::uint64_t f) {
      if (std::find(targets.begin(), targets.end(), f) != targets.end()) pictures[f] = PictureHash(display);
    };
    while (!run.Ended()) run.RunTo(run.Frame() + 1);
  }
  ASSERT_EQ(pictures.size(), targets.size());

  Watching w(replay);
  w.At(presses);
  std::vector<std::pair<std::uint64_t, std::size_t>> landed;
  w.onFrame = [&](std::uint64_t f) {
    if (w.reports.back().landed) landed.push_back({f, PictureHash(w.screen)});
  };
  // Past the end it waits on the last frame; going on ends the replay.
  bool waited = false;
  w.more = [&](TWindowKeys& keys) {
    if (w.controls.PauseOn()) {
      EXPECT_EQ(w.viewer.Frame(), last);
      waited = true;
      keys.Pressed(K::Pause);
    }
  };
  ASSERT_TRUE(w.RunOut());
  EXPECT_EQ(w.viewer.Over(), TReplayViewer::TOver::Ended);
  EXPECT_TRUE(waited);
  ASSERT_EQ(landed.size(), targets.size());
  for (std::size_t i = 0; i < targets.size(); ++i) {
    EXPECT_EQ(landed[i].first, targets[i]);
    EXPECT_EQ(landed[i].second, pictures[targets[i]]) << "the picture of frame " << targets[i];
  }
  // Each frame reported is the straight run's, its sounds among it; played
  // frames follow one another, and only they were heard: a jump is quiet.
  std::size_t heard = 0;
  for (std::size_t i = 0; i < w.reports.size(); ++i) {
    const auto& r = w.reports[i];
    if (!r.landed) {
      heard += r.sounds;
      if (i > 0) {
        ASSERT_EQ(r.frame, w.reports[i - 1].frame + 1) << "report " << i;
      }
    }
  }
  EXPECT_EQ(w.sound.started, static_cast<int>(heard));
  EXPECT_GT(heard, 0u);
  for (const auto& [f, line] : w.lines) EXPECT_EQ(line, straight[f - 1]) << "frame " << f;
}

TEST(ReplayViewer, WithoutJumpsTheJumpKeysDoNothing) {
  const TReplay replay = EvenPlay(900);
  Watching w(replay);
  w.viewer.Jumps = false;
  w.keyboard.each = [&](TWindowKeys& k) {
    if (w.viewer.Frame() % 100 == 50)
      for (TWindowKey key : {TWindowKey::JumpBack, TWindowKey::JumpOn, TWindowKey::ToStart}) k.Pressed(key);
  };
  ASSERT_TRUE(w.RunOut());
  ASSERT_EQ(w.reports.size(), 900u);
  for (std::size_t i = 0; i < w.reports.size(); ++i) ASSERT_EQ(w.reports[i].frame, i + 1);
}

TEST(ReplayViewer, EscapeEndsItThroughTheFormAndTheLineTellsWhereItStands) {
  Watching w(EvenPlay(2000));
  using K = TWindowKey;
  w.At({{100, {K::Faster, K::Pause}}, {300, {K::Escape}}});
  w.more = [&](TWindowKeys& keys) {
    if (!w.controls.PauseOn()) return;
    // Frame 100 is 1.6 s from the start of frame 1.
    const std::string line = w.viewer.Line();
    EXPECT_EQ(line.substr(0, line.find("score")), "2x paused  00:01  frame 100  ");
    keys.Pressed(K::Pause);
  };
  ASSERT_TRUE(w.RunOut());
  EXPECT_EQ(w.viewer.Over(), TReplayViewer::TOver::Escaped);
  EXPECT_EQ(w.viewer.Frame(), 300u);
  EXPECT_EQ(w.viewer.Line().substr(0, 4), "2x  ");
}

TEST(ReplayViewer, TimesAndSpeedsAreWrittenAsTheLineShowsThem) {
  EXPECT_EQ(GameTime(0), "00:00");
  EXPECT_EQ(GameTime(62), "00:00");
  EXPECT_EQ(GameTime(63), "00:01");
  EXPECT_EQ(GameTime(3750), "01:00");
  EXPECT_EQ(GameTime(3750 * 75), "75:00");
  std::vector<std::string> speeds;
  for (const auto& s : ReplaySpeeds) speeds.push_back(SpeedText(s));
  EXPECT_EQ(speeds, (std::vector<std::string>{"1/4x", "1/2x", "1x", "2x", "4x", "8x"}));
}

}  // namespace
