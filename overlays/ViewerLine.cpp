#include "overlays/ViewerLine.h"

#include <algorithm>

#include "overlays/Regions.h"

namespace {

constexpr TColor Hint = RGBColor(176, 176, 255);
constexpr int Bar = 18;  // the line's height for texts of their own size

}  // namespace

bool TViewerLine::Shown(const TOverlayState&, TRect& region) {
  region = atTop() ? Regions::TopLine : Regions::BottomLine;
  return true;
}

// A black bar along the picture's edge, 18 pixels or as tall as its text
// needs where texts grow large, the rest of the region left to the picture.
void TViewerLine::Draw(TRegionCanvas& canvas, const TOverlayState&) {
  const TOverlayFont font = canvas.Font(9, clWhite, clBlack);
  const TRect& r = canvas.Region();
  const std::string text = canvas.Fit(line(), font, r.Right - r.Left - 12);
  int w = 0, h = 0;
  canvas.TextSize(text, font, w, h);
  const int tall = std::min(r.Bottom - r.Top, std::max(Bar, h + 4));
  const TRect bar = atTop() ? TRect{r.Left, r.Top, r.Right, r.Top + tall} : TRect{r.Left, r.Bottom - tall, r.Right, r.Bottom};
  canvas.FillRect(bar, clBlack);
  canvas.TextOut(bar.Left + 6, (bar.Top + bar.Bottom - h) / 2, text, font);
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
