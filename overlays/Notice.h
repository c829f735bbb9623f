// A word for the player that the terminal alone would not reach (a player
// who started the game from a menu never sees it): the settings file's
// problems, at the top of the title's box, until a game is first played.
#pragma once

#include <string>
#include <vector>

#include "overlays/Layer.h"

class TNotice final : public TOverlayPiece {
 public:
  // problems: one line each, as the terminal has them.
  TNotice(TOverlayLayer& layer, std::vector<std::string> problems)
      : TOverlayPiece(layer), problems(std::move(problems)) {}
  bool Shown(const TOverlayState& now, TRect& region) override;
  void Draw(TRegionCanvas& canvas, const TOverlayState& now) override;

 private:
  std::vector<std::string> problems;
  bool played = false;
};
