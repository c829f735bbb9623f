#include "shell/Signs.h"

#include "player/U_Player.h"
#include "shell/UnitForm.h"

namespace {

constexpr TColor Hint = RGBColor(176, 176, 255);
constexpr TColor Ready = RGBColor(0, 160, 0);
constexpr TColor Used = RGBColor(72, 72, 104);

// The side panel's free space under the life gauge (which ends at y 240).
constexpr TRect RepairBox{482, 276, 631, 300};
constexpr int RepairLabelTop = 256;

// The title's box: left, where its own words leave room.
constexpr int HintsLeft = 48;
constexpr int HintsTop[TKeyHints::LineCount] = {322, 338, 394, 410};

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

TRepairSign::TRepairSign(const TForm1& form, const TSettings& keys, TWindow& window, std::string face)
    : form(form), key(FirstKeyName(keys[TAction::Repair])), window(window), face(std::move(face)) {
  window.AddOverlay(*this);
}

TRepairSign::~TRepairSign() { window.RemoveOverlay(*this); }

void TRepairSign::Draw(TOverlayCanvas& canvas) {
  // As the life gauge: while there is a game and its ship is alive.
  if (GameState != gsPlay || face.empty() || !form.Player || form.Player->Life() <= 0) return;
  const bool ready = form.Player->FRepair >= 1;
  canvas.TextOut(485, RepairLabelTop, "Repair", TOverlayFont{face, 12, clWhite, clNavy});
  canvas.FillRect(RepairBox, ready ? Ready : Used);
  const std::string text = ready ? (key.empty() ? "ready" : "ready: " + key) : "used";
  const TOverlayFont font{face, 12, clWhite, ready ? Ready : Used};
  int w = 0, h = 0;
  canvas.TextSize(text, font, w, h);
  canvas.TextOut((RepairBox.Left + RepairBox.Right - w) / 2, (RepairBox.Top + RepairBox.Bottom - h) / 2, text, font);
}

TKeyHints::TKeyHints(const TSettings& keys, bool escapeQuits, TWindow& window, std::string face) : window(window), face(std::move(face)) {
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
  window.AddOverlay(*this);
}

TKeyHints::~TKeyHints() { window.RemoveOverlay(*this); }

void TKeyHints::Draw(TOverlayCanvas& canvas) {
  if (GameState != gsTitle || face.empty()) return;
  const TOverlayFont font{face, 9, Hint, clNavy};
  for (int n = 0; n < LineCount; ++n) canvas.TextOut(HintsLeft, HintsTop[n], lines[n], font);
}
