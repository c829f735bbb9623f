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

void TPracticeMenuView::Draw(TRegionCanvas& canvas, const TOverlayState& now) {
  const TOverlayFont grey = canvas.Font(FontPoints, Grey, clBlack), white = canvas.Font(FontPoints, clWhite, clBlack),
                     yellow = canvas.Font(FontPoints, Yellow, clBlack);
  const TRect& band = canvas.Region();
  const int left = band.Left + 8, right = band.Right - 8;
  // Pieces of text one after the other along a line, up to limit; the last
  // of a line is cut to what room is left.
  int x = 0, y = 0, w = 0, h = 0, limit = right;
  const auto put = [&](const std::string& text, const TOverlayFont& font) {
    if (x >= limit) return;
    const std::string fitted = canvas.Fit(text, font, limit - x);
    canvas.TextSize(fitted, font, w, h);
    if (x + w > limit) return;  // not even the ellipsis has room
    canvas.TextOut(x, y, fitted, font);
    x += w;
  };
  const TPracticePoint& p = menu.Point();
  const std::size_t point = menu.PointIndex();
  // By touch there are no keys to move them with: the choice alone.
  const auto keys = [&](const std::string& k) { return now.Touch ? std::string() : k + " "; };
  const int shots = VolleyShots(menu.Level());
  const std::string volley = keys(volleyKeys) + "volley ", count = std::to_string(shots) + (shots == 1 ? " shot" : " shots");
  // The volley keeps its room at the line's end and the point's number its
  // room after the name: the name is cut first where texts are grown large.
  const int volleyWidth = canvas.TextWidth(volley, grey) + canvas.TextWidth(count, white);
  const std::string of = "  (" + std::to_string(point + 1) + " of " + std::to_string(menu.Points().size()) + ")";
  const int ofWidth = canvas.TextWidth(of, grey);
  x = left;
  y = band.Top + 4;
  limit = right - volleyWidth - 24 - ofWidth;
  put(keys(pointKeys) + "start at ", grey);
  put(point == 0 ? "the start" : p.Name, white);
  limit += ofWidth;
  put(of, grey);
  x = std::min(std::max(x + 24, left + 322), right - volleyWidth);
  limit = right;
  put(volley, grey);
  put(count, white);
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
