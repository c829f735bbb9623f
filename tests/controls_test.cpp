// The controls around the game and the loop that asks them: pause and
// fullscreen work alike for every clock, a replay's among them, and what
// they show goes over the window, never into the game's picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "devices/Window.h"
#include "overlays/InputStack.h"
#include "overlays/Layer.h"
#include "overlays/PauseWord.h"
#include "player/U_Player.h"
#include "replays/Replay.h"
#include "shell/Controls.h"
#include "shell/GameLoop.h"
#include "testkit/HeadlessGame.h"

namespace {

// A replay's clock that counts how it is held.
struct TCountingClock final : TClockSource {
  TReplayClock inner;
  int holds = 0;
  TCountingClock(const TReplay& replay, TReplayInput& input) : inner(replay, input) {}
  std::uint64_t Start() override { return inner.Start(); }
  std::optional<std::uint64_t> Next(std::uint64_t due) override { return inner.Next(due); }
  void Hold() override { ++holds; }
  void Release() override { --holds; }
};

// A window that notes what it is asked, and draws its overlays on a canvas
// that notes what they draw.
class TNotingWindow final : public TDXDraw, public TWindow {
 public:
  explicit TNotingWindow(TFontLibrary& fonts) : TDXDraw(fonts) {}
  bool Fullscreen() const override { return fullscreen; }
  void SetFullscreen(bool on) override {
    fullscreen = on;
    heldWhileChanged = clock && clock->holds > 0;
  }
  double RefreshRate() const override { return 0; }
  bool PresentWaitsForRefresh() const override { return false; }
  int Rotation() const override { return rotation; }
  void SetRotation(int degrees) override {
    rotation = degrees;
    rotations.push_back(degrees);
    heldWhileChanged = clock && clock->holds > 0;
  }
  void Repaint() override {
    ++repaints;
    drawn.clear();
    struct TNotingCanvas final : TOverlayCanvas {
      std::vector<std::string>& drawn;
      explicit TNotingCanvas(std::vector<std::string>& drawn) : drawn(drawn) {}
      void FillRect(const TRect& r, TColor c) override {
        drawn.push_back("fill " + std::to_string(r.Left) + "," + std::to_string(r.Top) + "," +
                        std::to_string(r.Right) + "," + std::to_string(r.Bottom) + " " + std::to_string(c));
      }
      void TextSize(const std::string& text, const TOverlayFont&, int& w, int& h) override {
        w = 8 * static_cast<int>(text.size());
        h = 16;
      }
      void TextOut(int x, int y, const std::string& text, const TOverlayFont& font) override {
        drawn.push_back("text " + std::to_string(x) + "," + std::to_string(y) + " " + text + " " + font.Face);
      }
    } canvas(drawn);
    DrawOverlays(canvas);
  }

  TCountingClock* clock = nullptr;
  bool fullscreen = false;
  int rotation = 0;
  std::vector<int> rotations;
  bool heldWhileChanged = false;
  int repaints = 0;
  std::vector<std::string> drawn;

 protected:
  void Present(const TDirectDrawSurface&) override {}
};

// Keys pressed at given passes of the loop.
struct TScriptedEvents final : TEventSource {
  std::vector<std::pair<int, TWindowKey>> script;
  int pass = 0, waits = 0;
  bool Pump(TWindowKeys& keys) override {
    for (const auto& [at, key] : script)
      if (at == pass) keys.Pressed(key);
    ++pass;
    return true;
  }
  void Wait(int) override { ++waits; }
};

struct TPausingSound final : TDXSound {
  bool paused = false;
  void SetPaused(bool on) override { paused = on; }

 protected:
  void StartVoice(TWave&) override {}
};

class ControlsTest : public ::testing::Test {
 protected:
  ControlsTest()
      : scene([this](TFontLibrary& fonts) {
          auto w = std::make_unique<TNotingWindow>(fonts);
          window = w.get();
          return w;
        }) {
    replay.Seed = 11;
    replay.Runs = {{16, 2, {}}, {16, 200, States(isButton1)}};
    clock = std::make_unique<TCountingClock>(replay, scene.input);
    window->clock = clock.get();
    controls = std::make_unique<TControls>(*scene.form, *clock, *window, sound);
    layer = std::make_unique<TOverlayLayer>(*window, "face");
    pauseWord = std::make_unique<TPauseWord>(*layer, *controls);
    loop = std::make_unique<TGameLoop>(*scene.form, *clock, &events, controls.get());
    scene.form->OnGameFrame = [this] { xs.push_back(scene.form->Player ? scene.form->Player->X : -1); };
    loop->Start(*replay.Seed);
  }

  static TDXInputStates States(TDXInputState s) {
    TDXInputStates states;
    states.Include(s);
    return states;
  }
  // Runs the loop to its end; returns its passes.
  int RunOut() {
    int passes = 0;
    while (loop->Pass()) ++passes;
    return passes;
  }

  TNotingWindow* window = nullptr;  // made with the scene, so named first
  THeadlessGame scene;
  TReplay replay;
  std::unique_ptr<TCountingClock> clock;
  TScriptedEvents events;
  TPausingSound sound;
  std::unique_ptr<TControls> controls;
  std::unique_ptr<TOverlayLayer> layer;
  std::unique_ptr<TPauseWord> pauseWord;
  std::unique_ptr<TGameLoop> loop;
  std::vector<double> xs;
};

TEST_F(ControlsTest, APausedReplayTakesNoTickAndGoesOnWhereItStood) {
  events.script = {{20, TWindowKey::Pause}, {70, TWindowKey::Pause}};
  const int passes = RunOut();
  // Fifty passes paused, each waiting on the window; every tick of the
  // replay was still played, one a pass.
  EXPECT_EQ(events.waits, 50);
  EXPECT_EQ(passes, 202 + 50);
  EXPECT_EQ(xs.size(), 202u);
  EXPECT_EQ(clock->holds, 0);
  EXPECT_FALSE(controls->Paused());
}

TEST_F(ControlsTest, PauseHoldsTheClockStopsTheSoundsAndShowsTheWordOverThePlayfield) {
  EXPECT_TRUE(window->drawn.empty());
  controls->SetPaused(true);
  EXPECT_EQ(clock->holds, 1);
  EXPECT_TRUE(sound.paused);
  EXPECT_EQ(window->repaints, 1);
  // "PAUSE" is 40 x 16 here: centred on (240, 240), on a box 12 and 8 wider.
  EXPECT_EQ(window->drawn, (std::vector<std::string>{"fill 214,228,266,252 0", "text 220,232 PAUSE face"}));
  controls->SetPaused(true);  // already paused: nothing more
  EXPECT_EQ(clock->holds, 1);
  controls->SetPaused(false);
  EXPECT_EQ(clock->holds, 0);
  EXPECT_FALSE(sound.paused);
  EXPECT_EQ(window->repaints, 2);
  EXPECT_TRUE(window->drawn.empty());
}

TEST_F(ControlsTest, FullscreenHoldsTheClockWhileTheWindowChanges) {
  events.script = {{5, TWindowKey::Fullscreen}, {9, TWindowKey::Fullscreen}, {12, TWindowKey::Fullscreen}};
  RunOut();
  EXPECT_TRUE(window->fullscreen);
  EXPECT_TRUE(window->heldWhileChanged);
  EXPECT_EQ(clock->holds, 0);
  EXPECT_EQ(xs.size(), 202u);
}

TEST_F(ControlsTest, EscapeEndsTheGameThroughItsForm) {
  events.script = {{30, TWindowKey::Escape}};
  EXPECT_EQ(RunOut(), 30);
  EXPECT_TRUE(scene.form->Terminated);
}

TEST_F(ControlsTest, AStepWhilePausedLetsOneGameFrameThroughAndPausesAgain) {
  controls->SetPaused(true);
  scene.form->OnGameFrame = [this] {
    xs.push_back(scene.form->Player ? scene.form->Player->X : -1);
    controls->FrameEnded();
  };
  for (int i = 0; i < 10; ++i) loop->Pass();
  EXPECT_TRUE(xs.empty());
  for (int step = 1; step <= 3; ++step) {
    controls->StepFrame();
    EXPECT_FALSE(controls->Paused());  // the loop lets the clock through
    EXPECT_TRUE(controls->PauseOn());  // and the pause goes on
    for (int i = 0; i < 10; ++i) loop->Pass();
    EXPECT_EQ(xs.size(), static_cast<std::size_t>(step));
    EXPECT_TRUE(controls->Paused());
  }
  // The word stays over the playfield all the while.
  window->Repaint();
  EXPECT_EQ(window->drawn.size(), 2u);
  controls->SetPaused(false);
  EXPECT_EQ(RunOut(), 202 - 3);
}

// The handlers over the controls: the viewer above the best scores above
// the game. Each hears a key before those under it; one that covers (the
// viewer) leaves its keys to the controls alone.
TEST_F(ControlsTest, TheKeyHandlersHearTheKeysTopFirstAndANewClockIsHeldWhilePaused) {
  struct THandler final : TKeyHandler {
    TKeySet set;
    bool covers;
    std::vector<TWindowKey> takes, heard;
    THandler(TKeySet set, bool covers, std::vector<TWindowKey> takes) : set(set), covers(covers), takes(takes) {}
    TKeySet Keys() const override { return set; }
    bool Covers() const override { return covers; }
    bool Take(TWindowKey key) override {
      heard.push_back(key);
      return std::find(takes.begin(), takes.end(), key) != takes.end();
    }
  };
  THandler board(TKeySet::Title, false, {TWindowKey::NextEntry});
  THandler viewer(TKeySet::Watch, true, {TWindowKey::Escape, TWindowKey::Faster});
  TInputStack stack(*controls);
  EXPECT_EQ(stack.Keys(), TKeySet::Play);
  stack.Push(board);
  EXPECT_EQ(stack.Keys(), TKeySet::Title);
  stack.Pressed(TWindowKey::NextEntry);
  EXPECT_EQ(board.heard, (std::vector<TWindowKey>{TWindowKey::NextEntry}));

  stack.Push(viewer);
  EXPECT_EQ(stack.Keys(), TKeySet::Watch);
  // Escape taken by the viewer never reaches the form; Pause, left by it,
  // goes past the board it covers to the controls, and pauses.
  stack.Pressed(TWindowKey::Escape);
  stack.Pressed(TWindowKey::Faster);
  stack.Pressed(TWindowKey::NextEntry);
  stack.Pressed(TWindowKey::Pause);
  EXPECT_EQ(viewer.heard, (std::vector<TWindowKey>{TWindowKey::Escape, TWindowKey::Faster, TWindowKey::NextEntry,
                                                   TWindowKey::Pause}));
  EXPECT_EQ(board.heard.size(), 1u);
  EXPECT_FALSE(scene.form->Terminated);
  EXPECT_TRUE(controls->Paused());
  EXPECT_EQ(clock->holds, 1);
  // Another clock taken on while paused is held at once, and let go with
  // the pause; the one before is left alone.
  TCountingClock other(replay, scene.input);
  controls->Attach(*scene.form, other);
  EXPECT_EQ(other.holds, 1);
  // The viewer gone, the board hears again.
  stack.Remove(viewer);
  EXPECT_EQ(stack.Keys(), TKeySet::Title);
  stack.Pressed(TWindowKey::Pause);
  EXPECT_EQ(other.holds, 0);
  EXPECT_EQ(clock->holds, 1);
  EXPECT_EQ(board.heard.back(), TWindowKey::Pause);
  // Keys no handler takes do nothing at the controls.
  stack.Remove(board);
  stack.Pressed(TWindowKey::JumpBack);
  stack.Pressed(TWindowKey::WatchEntry);
  EXPECT_FALSE(controls->Paused());
}

TEST_F(ControlsTest, AReplayPausedAndFullscreenPlaysTheSameGame) {
  events.script = {{3, TWindowKey::Pause}, {40, TWindowKey::Fullscreen}, {41, TWindowKey::Pause},
                   {150, TWindowKey::Pause}, {151, TWindowKey::Pause}};
  RunOut();
  const std::vector<double> played = xs;
  // The same replay on a loop with no controls at all.
  xs.clear();
  TReplayClock plain(replay, scene.input);
  TGameLoop bare(*scene.form, plain);
  scene.form->FormDestroy();
  scene.form->DXTimer1.SetEnabled(false, 0);
  bare.Start(*replay.Seed);
  bare.Run();
  EXPECT_EQ(xs, played);
}

TEST_F(ControlsTest, TheRotateKeyTurnsThePictureAQuarterEachWayAndBackWithTheClockHeld) {
  events.script = {{5, TWindowKey::Rotate}, {9, TWindowKey::Rotate}, {12, TWindowKey::Rotate},
                   {20, TWindowKey::Rotate}};
  RunOut();
  EXPECT_EQ(window->rotations, (std::vector<int>{90, 270, 0, 90}));
  EXPECT_TRUE(window->heldWhileChanged);
  EXPECT_EQ(clock->holds, 0);
  EXPECT_EQ(xs.size(), 202u);  // the game missed no tick
}

TEST_F(ControlsTest, LosingTheFocusPausesAGameUnderWayUntilThePauseKey) {
  struct Case {
    const char* what;
    bool focusPause;
    int lostAt;  // the pass the focus goes
    bool pauses;
  };
  // The replay's title frame starts the game at its third tick.
  const Case cases[] = {
      {"a game under way pauses", true, 40, true},
      {"the title does not", true, 1, false},
      {"nor a game when the setting is off", false, 40, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    controls->SetPaused(false);
    controls->FocusPause = c.focusPause;
    events.pass = 0;
    events.script = {{c.lostAt, TWindowKey::FocusLost}};
    for (int n = 0; n <= c.lostAt; ++n) ASSERT_TRUE(loop->Pass());
    EXPECT_EQ(controls->Paused(), c.pauses);
    // The focus coming back is nothing to the controls: paused it stays,
    // its clock held, until the pause key.
    const std::size_t frames = xs.size();
    for (int n = 0; n < 30; ++n) ASSERT_TRUE(loop->Pass());
    if (c.pauses) {
      EXPECT_EQ(xs.size(), frames);
      EXPECT_EQ(clock->holds, 1);
      EXPECT_TRUE(sound.paused);
      controls->Pressed(TWindowKey::Pause);
      EXPECT_FALSE(controls->Paused());
      EXPECT_EQ(clock->holds, 0);
    } else {
      EXPECT_EQ(xs.size(), frames + 30);
    }
    // Every test of the table from a fresh form and clock.
    scene.form->FormDestroy();
    scene.form->DXTimer1.SetEnabled(false, 0);
    clock = std::make_unique<TCountingClock>(replay, scene.input);
    window->clock = clock.get();
    controls = std::make_unique<TControls>(*scene.form, *clock, *window, sound);
    layer = std::make_unique<TOverlayLayer>(*window, "face");
    pauseWord = std::make_unique<TPauseWord>(*layer, *controls);
    loop = std::make_unique<TGameLoop>(*scene.form, *clock, &events, controls.get());
    loop->Start(*replay.Seed);
  }
}

}  // namespace
