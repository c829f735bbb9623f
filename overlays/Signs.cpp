#include "overlays/Signs.h"

#include "overlays/Regions.h"
#include "player/U_Player.h"
#include "shell/UnitForm.h"

namespace {

constexpr TColor Hint = RGBColor(176, 176, 255);
constexpr TColor Ready = RGBColor(0, 160, 0);
constexpr TColor Used = RGBColor(72, 72, 104);

// The lines' tops in the hints' region: two above the title's start line,
// two under it.
constexpr int HintsTop[TKeyHints::LineCount] = {4, 20, 76, 92};

std::string KeyName(const TKeyChord& k) {
  TActionKeys one;
  one.Keys.push_back(k);
  return FirstKeyName(one);
}

}  // namespace

std::string KeyList(const TActionKeys& keys, std::size_t most) {
  std::string s;
  const auto add = [&s](const std::string& name) {
    if (!s.empty()) s += ", ";
    s += name;
  };
  for (std::size_t n = 0; n < keys.Keys.size() && n < most; ++n) add(KeyName(keys.Keys[n]));
  for (int b : keys.Buttons) add("pad button " + std::to_string(b));
  return s.empty() ? "no key" : s;
}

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
  // The moves by the first and the second key of each direction: "K J H L,
  // Up Down Left Right" for the game's own keys.
  const TAction moves[] = {TAction::Up, TAction::Down, TAction::Left, TAction::Right};
  std::string move;
  for (std::size_t n = 0; n < 2; ++n) {
    std::string group;
    for (TAction a : moves) {
      if (keys[a].Keys.size() <= n) {
        group.clear();
        break;
      }
      if (!group.empty()) group += ' ';
      group += KeyName(keys[a].Keys[n]);
    }
    if (!group.empty()) move += group + ", ";
  }
  lines[0] = "move: " + move + "stick, d-pad";
  lines[1] = "pause: " + FirstKeyName(keys[TAction::Pause]) + "   full screen: " +
             FirstKeyName(keys[TAction::Fullscreen]) + "   turn: " + FirstKeyName(keys[TAction::Rotate]) +
             (escapeQuits ? "   quit: Escape" : "");
  lines[2] = "Button1: " + KeyList(keys[TAction::Fire], 2) + " (fire, start)";
  lines[3] = "Button2: " + KeyList(keys[TAction::Repair], 2) + " (repair, once a game)";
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
