#include "overlays/PauseWord.h"

#include "overlays/Regions.h"

bool TPauseWord::Shown(const TOverlayState&, TRect& region) {
  region = Regions::Playfield;
  return controls.PauseOn();
}

void TPauseWord::Draw(TRegionCanvas& canvas, const TOverlayState&) {
  const TOverlayFont font = canvas.Font(12, clWhite, clBlack);
  int w = 0, h = 0;
  canvas.TextSize("PAUSE", font, w, h);
  const TRect& r = canvas.Region();
  const int left = (r.Left + r.Right - w) / 2, top = (r.Top + r.Bottom - h) / 2;
  canvas.FillRect({left - 6, top - 4, left + w + 6, top + h + 4}, clBlack);
  canvas.TextOut(left, top, "PAUSE", font);
}
