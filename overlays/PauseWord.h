// PAUSE over the middle of the playfield while the game is paused, on a
// black box a few pixels wider.
#pragma once

#include "overlays/Layer.h"
#include "shell/Controls.h"

class TPauseWord final : public TOverlayPiece {
 public:
  TPauseWord(TOverlayLayer& layer, const TControls& controls) : TOverlayPiece(layer), controls(controls) {}
  bool Shown(const TOverlayState& now, TRect& region) override;
  void Draw(TRegionCanvas& canvas, const TOverlayState& now) override;

 private:
  const TControls& controls;
};
