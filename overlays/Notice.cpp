#include "overlays/Notice.h"

#include "overlays/Regions.h"

namespace {

constexpr TColor Warning = RGBColor(255, 200, 80);

}  // namespace

bool TNotice::Shown(const TOverlayState& now, TRect& region) {
  region = Regions::TitleNotice;
  if (now.Phase == TGamePhase::Play) played = true;
  return !played && !problems.empty() && now.Phase == TGamePhase::Title;
}

// The first problem as it fits in the region's lines, then how many more
// the terminal has.
void TNotice::Draw(TRegionCanvas& canvas, const TOverlayState&) {
  const TOverlayFont font = canvas.Font(9, Warning, clBlack);
  const TRect& r = canvas.Region();
  int w = 0, h = 0;
  canvas.TextSize("Ag", font, w, h);
  const int step = h + 2, width = r.Right - r.Left - 8;
  const int room = (r.Bottom - r.Top - 4) / step;
  std::vector<std::string> lines = canvas.Wrap(problems.front(), font, width);
  const std::size_t more = problems.size() - 1;
  const std::size_t kept = static_cast<std::size_t>(room) - (more ? 1 : 0);
  if (lines.size() > kept) {
    lines.resize(kept);
    lines.back() = canvas.Fit(lines.back() + " ...", font, width);
  }
  if (more) lines.push_back(canvas.Fit("and " + std::to_string(more) + " more (see the terminal)", font, width));
  canvas.FillRect({r.Left, r.Top, r.Right, r.Top + 4 + static_cast<int>(lines.size()) * step}, clBlack);
  int y = r.Top + 3;
  for (const std::string& line : lines) {
    canvas.TextOut(r.Left + 4, y, line, font);
    y += step;
  }
}
