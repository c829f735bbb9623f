// The layer over the window: a piece added in one place (here a counter of
// the viewer's step key) shows in its region and hears its keys through the
// stack, above the controls; what a piece would draw past its region is cut
// there and counted.
#include <gtest/gtest.h>

#include <string>

#include "overlays/InputStack.h"
#include "overlays/Layer.h"
#include "overlays/Regions.h"
#include "shell/Controls.h"
#include "testkit/HeadlessGame.h"
#include "tests/OverlayTesting.h"

namespace {

// A new piece, whole in one class: what it shows and the key it takes.
struct TStepCounter final : TOverlayPiece, TKeyHandler {
  explicit TStepCounter(TOverlayLayer& layer) : TOverlayPiece(layer) {}
  int steps = 0;
  bool Shown(const TOverlayState&, TRect& region) override {
    region = Regions::TopLine;
    return true;
  }
  void Draw(TRegionCanvas& canvas, const TOverlayState&) override {
    canvas.TextOut(canvas.Region().Left + 2, canvas.Region().Top + 1, "steps " + std::to_string(steps),
                   canvas.Font(9, clWhite, clBlack));
  }
  TKeySet Keys() const override { return TKeySet::Watch; }
  bool Take(TWindowKey key) override { return key == TWindowKey::StepFrame && ++steps; }
};

// Notes the clip each piece is drawn under.
struct TClippedCanvas final : TNotingCanvas {
  std::vector<TRect> clips;
  void SetClip(const TRect* r) override {
    if (r) clips.push_back(*r);
  }
};

struct LayerTest : ::testing::Test {
  THeadlessGame game;
  TBareWindow window;
  TSimulatedClock clock;
  TControls controls{*game.form, clock, window, game.sound};
  TOverlayLayer layer{window, "face"};
  TInputStack keys{controls};
};

TEST_F(LayerTest, APieceAddedInOnePlaceShowsInItsRegionAndTakesItsKeys) {
  TStepCounter counter(layer);
  keys.Push(counter);
  EXPECT_EQ(keys.Keys(), TKeySet::Watch);
  keys.Pressed(TWindowKey::StepFrame);
  keys.Pressed(TWindowKey::StepFrame);
  keys.Pressed(TWindowKey::Pause);  // not its own: the controls pause
  EXPECT_EQ(counter.steps, 2);
  EXPECT_TRUE(controls.PauseOn());
  TClippedCanvas c;
  window.Draw(c);
  EXPECT_EQ(c.All(), "steps 2|");
  ASSERT_EQ(c.clips.size(), 1u);
  EXPECT_EQ(c.clips[0], Regions::TopLine);
  EXPECT_EQ(layer.Overflows(), 0);
  keys.Remove(counter);
}

TEST_F(LayerTest, WhatLeavesItsRegionIsCutThereAndCounted) {
  struct TWide final : TOverlayPiece {
    using TOverlayPiece::TOverlayPiece;
    bool Shown(const TOverlayState&, TRect& region) override {
      region = Regions::PanelRepair;
      return true;
    }
    void Draw(TRegionCanvas& canvas, const TOverlayState&) override {
      const TOverlayFont font = canvas.Font(9, clWhite, clBlack);
      canvas.TextOut(canvas.Region().Left, canvas.Region().Top, std::string(60, 'x'), font);  // 360 wide
      canvas.TextOut(canvas.Region().Left, canvas.Region().Top + 20, canvas.Fit(std::string(60, 'x'), font, 100), font);
    }
  } wide(layer);
  TNotingCanvas c;
  window.Draw(c);
  ASSERT_EQ(c.texts.size(), 2u);
  EXPECT_EQ(layer.Overflows(), 1);
  // Fitted: thirteen letters and the ellipsis (three bytes, as wide as three letters here).
  EXPECT_EQ(c.texts[1].Text, std::string(13, 'x') + "…");
}

}  // namespace
