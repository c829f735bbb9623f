// The practice choice (shell/PracticeMenu.h) as the title shows it, in the
// black band under the title's box: the point and the volley, with the keys
// that move them (none by touch), and what a practice game from there meets.
#pragma once

#include <string>

#include "overlays/Layer.h"
#include "shell/PracticeMenu.h"

class TPracticeMenuView final : public TOverlayPiece {
 public:
  // pointKeys and volleyKeys: the keys that move the point and the volley,
  // as the player has them ("↑↓", "←→" for the arrows).
  TPracticeMenuView(TOverlayLayer& layer, const TPracticeMenu& menu, std::string pointKeys, std::string volleyKeys)
      : TOverlayPiece(layer), menu(menu), pointKeys(std::move(pointKeys)), volleyKeys(std::move(volleyKeys)) {}
  bool Shown(const TOverlayState& now, TRect& region) override;
  void Draw(TRegionCanvas& canvas, const TOverlayState& now) override;

 private:
  const TPracticeMenu& menu;
  std::string pointKeys, volleyKeys;
};
