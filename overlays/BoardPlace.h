// The place the player's last game took on the board of best games, on the
// title once the board has answered for it: under the best scores, right of
// the start line, clear of the game's own texts.
#pragma once

#include <string>

#include "overlays/Layer.h"

class TBoardPlace final : public TOverlayPiece {
 public:
  explicit TBoardPlace(TOverlayLayer& layer) : TOverlayPiece(layer) {}
  // What the board said of the last game entered: its place ("BOARD 3rd,
  // week 1st") and the entry ("Ann  1230").
  void Entered(std::string place, std::string entry);
  const std::string& Place() const { return place; }
  const std::string& Entry() const { return entry; }

  bool Shown(const TOverlayState& now, TRect& region) override;
  void Draw(TRegionCanvas& canvas, const TOverlayState& now) override;

 private:
  std::string place, entry;
};
