#include "overlays/Signs.h"

#include <algorithm>

#include "overlays/Hints.h"
#include "overlays/Regions.h"
#include "player/U_Player.h"
#include "shell/UnitForm.h"

namespace {

constexpr TColor Hint = RGBColor(176, 176, 255);
constexpr TColor Ready = RGBColor(0, 160, 0);
constexpr TColor Used = RGBColor(72, 72, 104);

// The lines' tops in the hints' region: two above the title's start line,
// three under it.
constexpr int HintsTop[TKeyHints::LineCount] = {4, 20, 74, 88, 102};

}  // namespace

bool TRepairSign::Shown(const TOverlayState& now, TRect& region) {
  region = Regions::PanelRepair;
  // As the life gauge: while there is a game and its ship is alive.
  return now.Phase == TGamePhase::Play && now.Form && now.Form->Player && now.Form->Player->Life() > 0;
}

void TRepairSign::Draw(TRegionCanvas& canvas, const TOverlayState& now) {
  const bool ready = now.Form->Player->FRepair >= 1;
  const TRect& r = canvas.Region();
  canvas.TextOut(r.Left + 3, r.Top + 4, "Repair", canvas.Font(12, clWhite, clNavy));
  const TRect box{r.Left, r.Top + 24, r.Right - 1, r.Top + 48};
  canvas.FillRect(box, ready ? Ready : Used);
  const TOverlayFont font = canvas.Font(12, clWhite, ready ? Ready : Used);
  const std::string text =
      canvas.Fit(ready ? (key.empty() ? "ready" : "ready: " + key) : "used", font, box.Right - box.Left - 4);
  int w = 0, h = 0;
  canvas.TextSize(text, font, w, h);
  canvas.TextOut((box.Left + box.Right - w) / 2, (box.Top + box.Bottom - h) / 2, text, font);
}

TKeyHints::TKeyHints(TOverlayLayer& layer, const TSettings& keys, bool escapeQuits) : TOverlayPiece(layer) {
  const auto made = TitleHints(keys, escapeQuits);
  std::copy(made.begin(), made.end(), lines);
}

bool TKeyHints::Shown(const TOverlayState& now, TRect& region) {
  region = Regions::TitleHints;
  return now.Phase == TGamePhase::Title;
}

void TKeyHints::Draw(TRegionCanvas& canvas, const TOverlayState&) {
  const TOverlayFont font = canvas.Font(9, Hint, clNavy);
  const TRect& r = canvas.Region();
  for (int n = 0; n < LineCount; ++n)
    canvas.TextOut(r.Left + 4, r.Top + HintsTop[n], canvas.Fit(lines[n], font, r.Right - r.Left - 4), font);
}
