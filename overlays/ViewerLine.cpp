#include "overlays/ViewerLine.h"

#include "overlays/Regions.h"

namespace {

constexpr TColor Hint = RGBColor(176, 176, 255);

}  // namespace

bool TViewerLine::Shown(const TOverlayState&, TRect& region) {
  region = atTop() ? Regions::TopLine : Regions::BottomLine;
  return true;
}

void TViewerLine::Draw(TRegionCanvas& canvas, const TOverlayState&) {
  const TOverlayFont font = canvas.Font(9, clWhite, clBlack);
  const TRect& r = canvas.Region();
  canvas.FillRect(r, clBlack);
  const std::string text = canvas.Fit(line(), font, r.Right - r.Left - 12);
  int w = 0, h = 0;
  canvas.TextSize(text, font, w, h);
  canvas.TextOut(r.Left + 6, (r.Top + r.Bottom - h) / 2, text, font);
}

bool TViewerKeys::Shown(const TOverlayState&, TRect& region) {
  region = Regions::PanelKeys;
  return !lines.empty();
}

void TViewerKeys::Draw(TRegionCanvas& canvas, const TOverlayState&) {
  const TOverlayFont font = canvas.Font(9, Hint, clNavy);
  const TRect& r = canvas.Region();
  int w = 0, h = 0;
  canvas.TextSize("Ag", font, w, h);
  const int step = h + 2;
  // As tall as its lines, from the top of the region, on the navy of the
  // panel and of the title's box.
  int bottom = r.Top + 4 + static_cast<int>(lines.size()) * step + 2;
  if (bottom > r.Bottom) bottom = r.Bottom;
  canvas.FillRect({r.Left, r.Top, r.Right, bottom}, clNavy);
  int y = r.Top + 4;
  for (const std::string& line : lines) {
    if (y + h > r.Bottom) break;
    canvas.TextOut(r.Left + 4, y, canvas.Fit(line, font, r.Right - r.Left - 8), font);
    y += step;
  }
}
