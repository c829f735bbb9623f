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

// The title's start line, "Push Button1 to Start" in 20 points from y 360
// (Regions::TitlePrompt covers it), and the hints' lines around it: the
// moves and the pause from 4 pixels under the region's top, a step of 16
// pixels or the text's height and 4; Button1, Button2 and fire from 392,
// closer, a step of 14 or the text's height. As many as fit, each
// side.
constexpr int StartLineTop = Regions::TitlePrompt.Top;
constexpr int HintsAbove = 4, HintsUnder = 392, StepAbove = 16, StepUnder = 14;

constexpr const char* TouchPrompt = "Tap to Start";
constexpr const char* TouchHint = "drag anywhere to steer, hold to fire";

}  // namespace

bool TRepairSign::Shown(const TOverlayState& now, TRect& region) {
  region = Regions::PanelRepair;
  // As the life gauge: while there is a game and its ship is alive.
  return now.Phase == TGamePhase::Play && now.Form && now.Form->Player && now.Form->Player->Life() > 0;
}

void TRepairSign::Draw(TRegionCanvas& canvas, const TOverlayState& now) {
  const bool ready = now.Form->Player->FRepair >= 1;
  const TRect& r = canvas.Region();
  const TOverlayFont label = canvas.Font(12, clWhite, clNavy);
  int w = 0, h = 0;
  canvas.TextSize("Repair", label, w, h);
  // The word, then its box under it, each as tall as its text needs.
  const int labelTop = std::min(4, 24 - 2 - h);
  canvas.TextOut(r.Left + 3, r.Top + labelTop, "Repair", label);
  const int boxTop = r.Top + std::max(24, labelTop + h + 2);
  const TRect box{r.Left, boxTop, r.Right - 1, std::min(r.Bottom - 1, boxTop + std::max(24, h + 4))};
  canvas.FillRect(box, ready ? Ready : Used);
  const TOverlayFont font = canvas.Font(12, clWhite, ready ? Ready : Used);
  // By touch the page's own button repairs: no key to name.
  const std::string shown = now.Touch ? "" : key;
  const std::string text =
      canvas.Fit(ready ? (shown.empty() ? "ready" : "ready: " + shown) : "used", font, box.Right - box.Left - 4);
  canvas.TextSize(text, font, w, h);
  canvas.TextOut((box.Left + box.Right - w) / 2, (box.Top + box.Bottom - h) / 2, text, font);
}

TKeyHints::TKeyHints(TOverlayLayer& layer, const TSettings& keys, bool escapeQuits) : TOverlayPiece(layer) {
  const auto made = TitleHints(keys, escapeQuits);
  std::copy(made.begin(), made.end(), lines);
}

bool TKeyHints::Shown(const TOverlayState& now, TRect& region) {
  region = Regions::TitleHints;
  return now.Phase == TGamePhase::Title && !now.Touch;
}

void TKeyHints::Draw(TRegionCanvas& canvas, const TOverlayState&) {
  const TOverlayFont font = canvas.Font(9, Hint, clNavy);
  const TRect& r = canvas.Region();
  int w = 0, h = 0;
  canvas.TextSize("Ag", font, w, h);
  // Where the text is too large for all, the first above and the first
  // under the start line are the ones kept: the moves and Button1.
  const auto put = [&](int from, int to, int top, int bottom, int step) {
    for (int n = from, y = top; n < to && y + h <= bottom; ++n, y += step)
      canvas.TextOut(r.Left + 4, y, canvas.Fit(lines[n], font, r.Right - r.Left - 4), font);
  };
  put(0, 2, r.Top + HintsAbove, StartLineTop, std::max(StepAbove, h + 4));
  put(2, LineCount, HintsUnder, r.Bottom, std::max(StepUnder, h));
}

bool TTouchHints::TPrompt::Shown(const TOverlayState& now, TRect& region) {
  region = Regions::TitlePrompt;
  return now.Phase == TGamePhase::Title && now.Touch;
}

// Over the game's own prompt, in its size and colour.
void TTouchHints::TPrompt::Draw(TRegionCanvas& canvas, const TOverlayState&) {
  const TRect& r = canvas.Region();
  canvas.FillRect(r, clNavy);
  const TOverlayFont prompt = canvas.Font(20, clRed, clNavy);
  int w = 0, h = 0;
  canvas.TextSize(TouchPrompt, prompt, w, h);
  canvas.TextOut((r.Left + r.Right - w) / 2, (r.Top + r.Bottom - h) / 2, TouchPrompt, prompt);
}

bool TTouchHints::THint::Shown(const TOverlayState& now, TRect& region) {
  region = Regions::TitleTouchHint;
  return now.Phase == TGamePhase::Title && now.Touch;
}

// Where the keys' hints put Button1's line.
void TTouchHints::THint::Draw(TRegionCanvas& canvas, const TOverlayState&) {
  const TRect& r = canvas.Region();
  const TOverlayFont font = canvas.Font(9, Hint, clNavy);
  canvas.TextOut(r.Left + 4, HintsUnder, canvas.Fit(TouchHint, font, r.Right - r.Left - 4), font);
}
