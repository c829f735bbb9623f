#include "overlays/PracticeMenuView.h"

#include <algorithm>

#include "overlays/Regions.h"

namespace {

constexpr TColor Grey = RGBColor(160, 160, 160);
constexpr TColor Yellow = RGBColor(255, 255, 0);
constexpr int FontPoints = 11;

// What the player meets at a point, as a line.
std::string MeetsText(const TPracticePoint& p) {
  std::string s;
  for (const auto& m : p.Meets) s += (s.empty() ? "" : ", ") + m;
  return s;
}

}  // namespace

bool TPracticeMenuView::Shown(const TOverlayState&, TRect& region) {
  region = Regions::TitleBand;
  return menu.Phase() == TGamePhase::Title;
}

void TPracticeMenuView::Draw(TRegionCanvas& canvas, const TOverlayState&) {
  const TOverlayFont grey = canvas.Font(FontPoints, Grey, clBlack), white = canvas.Font(FontPoints, clWhite, clBlack),
                     yellow = canvas.Font(FontPoints, Yellow, clBlack);
  const TRect& band = canvas.Region();
  const int left = band.Left + 8, right = band.Right - 8;
  // Pieces of text one after the other along a line; the last of a line is
  // cut to what room is left.
  int x = 0, y = 0, w = 0, h = 0;
  const auto put = [&](const std::string& text, const TOverlayFont& font) {
    const std::string fitted = canvas.Fit(text, font, std::max(0, right - x));
    canvas.TextSize(fitted, font, w, h);
    canvas.TextOut(x, y, fitted, font);
    x += w;
  };
  const TPracticePoint& p = menu.Point();
  const std::size_t point = menu.PointIndex();
  x = left;
  y = band.Top + 4;
  put(pointKeys + " start at ", grey);
  put(point == 0 ? "the start" : p.Name, white);
  put("  (" + std::to_string(point + 1) + " of " + std::to_string(menu.Points().size()) + ")", grey);
  x = std::max(x + 24, left + 322);
  put(volleyKeys + " volley ", grey);
  const int shots = VolleyShots(menu.Level());
  put(std::to_string(shots) + (shots == 1 ? " shot" : " shots"), white);
  x = left;
  y += h + 4;
  if (menu.Straight()) {
    put("the whole stage, for the best scores", grey);
    return;
  }
  put("practice", yellow);
  const std::string meets = MeetsText(p);
  put(std::string(" (not in the best scores)") + (point == 0 || meets.empty() ? "" : ": meets " + meets), grey);
}
