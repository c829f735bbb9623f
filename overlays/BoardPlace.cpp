#include "overlays/BoardPlace.h"

#include <vector>

#include "overlays/Regions.h"

void TBoardPlace::Entered(std::string placeText, std::string entryText) {
  place = std::move(placeText);
  entry = std::move(entryText);
  layer.Repaint();
}

bool TBoardPlace::Shown(const TOverlayState& now, TRect& region) {
  region = Regions::TitleBoard;
  return now.Phase == TGamePhase::Title && !place.empty();
}

// A black panel as the best scores have, its two lines centred.
void TBoardPlace::Draw(TRegionCanvas& canvas, const TOverlayState&) {
  const TOverlayFont heading = canvas.Font(9, RGBColor(255, 255, 0), clBlack);
  const TOverlayFont line = canvas.Font(9, clWhite, clBlack);
  const TRect& r = canvas.Region();
  canvas.FillRect(r, clWhite);
  canvas.FillRect({r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1}, clBlack);
  const int width = r.Right - r.Left - 8;
  int y = r.Top + 4;
  // Grown to be read on a small screen, the lines are wrapped at their
  // words and kept while they fit, the place's first.
  for (const auto& [text, font] : {std::pair{place, heading}, {entry, line}}) {
    const bool fits = canvas.TextWidth(text, font) <= width;
    for (const std::string& part : fits ? std::vector{text} : canvas.Wrap(text, font, width)) {
      int w = 0, h = 0;
      canvas.TextSize(part, font, w, h);
      if (y + h > r.Bottom - 2) return;
      canvas.TextOut(r.Left + (r.Right - r.Left - w) / 2, y, part, font);
      y += h + 2;
    }
  }
}
