#include "overlays/NameEntry.h"

#include <SDL.h>

#include <algorithm>

#include "devices/Display.h"
#include "devices/Input.h"
#include "devices/PlayerName.h"
#include "overlays/Regions.h"
#include "records/ScoreTable.h"

namespace {

constexpr TColor Yellow = RGBColor(255, 255, 0);
constexpr TColor Grey = RGBColor(150, 150, 150);
constexpr TColor Dim = RGBColor(60, 60, 60);

bool Is(const TRawPress& p, std::initializer_list<int> codes) {
  return p.Kind == TRawPress::Key && std::find(codes.begin(), codes.end(), p.Code) != codes.end();
}

}  // namespace

class TNameEntry::TPiece final : public TOverlayPiece {
 public:
  TPiece(TOverlayLayer& layer, TNameEntry& entry) : TOverlayPiece(layer), entry(entry) {}
  bool Shown(const TOverlayState&, TRect& region) override {
    region = Regions::NameEntry;
    return true;
  }
  void Draw(TRegionCanvas& canvas, const TOverlayState&) override { entry.Draw(canvas); }
  bool OnTop() const override { return true; }

 private:
  TNameEntry& entry;
};

const std::vector<std::vector<std::string>>& TNameEntry::Letters() {
  static const std::vector<std::vector<std::string>> grid = {
      {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L"},
      {"M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X"},
      {"Y", "Z", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9"},
      {".", "-", "_", "!", "?", "'", "&", "+", "*", " ", "del", "OK"},
  };
  return grid;
}

TNameEntry::TNameEntry(TOverlayLayer& layer, TControls& controls, TWindow& window)
    : layer(layer), controls(controls), window(window) {}

TNameEntry::~TNameEntry() {
  if (IsOpen()) controls.SetHeld(false);
}

void TNameEntry::Ask(int at, std::int32_t points, std::string from, TDone then) {
  place = at;
  score = points;
  start = name = std::move(from);
  done = std::move(then);
  pending = true;
}

void TNameEntry::Open(std::string from, TDone then) {
  place = 0;
  start = name = std::move(from);
  done = std::move(then);
  Show();
}

// Once the title has been drawn, so that the entry stands over it: the
// frame that brings the title (the game's reset) draws nothing.
void TNameEntry::FramePlayed() {
  if (Phase() != TGamePhase::Title) return;
  if (pending && drawnTitle) Show();
  drawnTitle = true;
}

void TNameEntry::Show() {
  pending = false;
  if (IsOpen()) return;
  row = column = 0;
  skipText = false;
  piece = std::make_unique<TPiece>(layer, *this);
  controls.SetHeld(true);
}

void TNameEntry::Finish(bool keep) {
  std::string why;
  const std::string given = keep ? CleanName(name, why).value_or("") : start;
  piece.reset();
  controls.SetHeld(false);
  TDone then = std::move(done);
  done = nullptr;
  if (then) then(given);
}

void TNameEntry::Pick(const std::string& cell) {
  if (cell == "del") name = WithoutLast(name);
  else if (cell == "OK") Finish(true);
  else if (CodePoints(name) < NameMost) name += cell;
}

bool TNameEntry::TakeText(const std::string& text) {
  if (!IsOpen()) return false;
  if (std::exchange(skipText, false)) return true;
  for (std::size_t i = 0; i < text.size();) {
    const auto cp = NextCodePoint(text, i);
    if (!cp) break;
    std::string one;
    AppendUtf8(one, *cp);
    std::string why;
    // A character a name may hold (a space anywhere but first).
    if (CodePoints(name) < NameMost && (CleanName("a" + one, why) || (*cp == ' ' && !name.empty())))
      name += one;
  }
  layer.Repaint();
  return true;
}

bool TNameEntry::TakeRaw(const TRawPress& p) {
  if (!IsOpen()) return false;
  fingers = false;
  const auto& grid = Letters();
  const int rows = static_cast<int>(grid.size()), columns = static_cast<int>(grid[0].size());
  const bool pad = p.Kind == TRawPress::PadButton, way = p.Kind == TRawPress::PadDirection;
  // A key held down types once: its text coming again is left out.
  if (p.Kind == TRawPress::Key && p.Repeat && p.Code >= 32 && p.Code < 127) skipText = true;
  if ((way && p.Code == isUp) || Is(p, {SDLK_UP})) row = (row + rows - 1) % rows;
  else if ((way && p.Code == isDown) || Is(p, {SDLK_DOWN})) row = (row + 1) % rows;
  else if ((way && p.Code == isLeft) || Is(p, {SDLK_LEFT})) column = (column + columns - 1) % columns;
  else if ((way && p.Code == isRight) || Is(p, {SDLK_RIGHT})) column = (column + 1) % columns;
  else if (pad && p.Code == 1) Pick(grid[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)]);
  else if ((pad && p.Code == 2) || Is(p, {SDLK_BACKSPACE})) name = WithoutLast(name);
  else if ((pad && p.Code == 7) || (!p.Repeat && Is(p, {SDLK_RETURN, SDLK_KP_ENTER}))) Finish(true);
  else if (!p.Repeat && Is(p, {SDLK_ESCAPE})) Finish(false);
  layer.Repaint();
  return true;
}

bool TNameEntry::TakeFinger(const TFingerEvent& f) {
  if (!IsOpen()) return false;
  if (f.Kind != TFingerEvent::Up) return true;
  fingers = true;
  double x = 0, y = 0;
  PicturePoint(f.X, f.Y, window.Rotation(), SurfaceWidth, SurfaceHeight, x, y);
  for (const auto& [box, cell] : cells)
    if (x >= box.Left && x < box.Right && y >= box.Top && y < box.Bottom) {
      Pick(cell);
      break;
    }
  layer.Repaint();
  return true;
}

void TNameEntry::Draw(TRegionCanvas& canvas) {
  const TOverlayFont heading = canvas.Font(12, Yellow, clBlack), white = canvas.Font(12, clWhite, clBlack);
  const TOverlayFont foot = canvas.Font(9, Grey, clBlack);
  const TRect& p = canvas.Region();
  canvas.FillRect(p, clWhite);
  canvas.FillRect({p.Left + 1, p.Top + 1, p.Right - 1, p.Bottom - 1}, clBlack);
  const std::string title =
      place ? "NEW BEST SCORE: " + PlaceText(place) + ", " + std::to_string(score) : std::string("YOUR NAME");
  int w = 0, h = 0;
  canvas.TextSize(title, heading, w, h);
  canvas.TextOut(p.Left + (p.Right - p.Left - w) / 2, p.Top + 8, title, heading);
  canvas.TextOut(p.Left + 16, p.Top + 36, place ? "Your name or initials, for the table:" : "The name your best games go under:",
                 white);
  // The name so far, in a box of its twelve characters, and where the next goes.
  const int cellW = (p.Right - p.Left - 32) / 12;
  const TRect field{p.Left + 16, p.Top + 60, p.Left + 16 + 12 * cellW, p.Top + 88};
  canvas.FillRect(field, Dim);
  const TOverlayFont typed = canvas.Font(16, clWhite, Dim);
  canvas.TextSize("Ag", typed, w, h);
  const std::string shown = name + (CodePoints(name) < NameMost ? "_" : "");
  canvas.TextOut(field.Left + 6, field.Top + (field.Bottom - field.Top - h) / 2, canvas.Fit(shown, typed, field.Right - field.Left - 12), typed);
  // The grid.
  cells.clear();
  const auto& grid = Letters();
  const int top = field.Bottom + 14, cellH = 30;
  for (std::size_t r = 0; r < grid.size(); ++r)
    for (std::size_t c = 0; c < grid[r].size(); ++c) {
      const TRect box{field.Left + static_cast<int>(c) * cellW, top + static_cast<int>(r) * cellH,
                      field.Left + static_cast<int>(c + 1) * cellW - 3, top + static_cast<int>(r + 1) * cellH - 3};
      const bool chosen = !fingers && static_cast<int>(r) == row && static_cast<int>(c) == column;
      canvas.FillRect(box, chosen ? clWhite : Dim);
      const std::string& cell = grid[r][c];
      const std::string label = cell == " " ? "spc" : cell;
      const TOverlayFont font = canvas.Font(cell.size() > 1 || cell == " " ? 9 : 12, chosen ? clBlack : clWhite,
                                            chosen ? clWhite : Dim);
      canvas.TextSize(label, font, w, h);
      canvas.TextOut((box.Left + box.Right - w) / 2, (box.Top + box.Bottom - h) / 2, label, font);
      cells.push_back({box, cell});
    }
  const std::string hint = fingers ? "Tap the letters; OK when it is done"
                                   : "Type it, Enter: done, Esc: as it was   Pad: A a letter, B back, Start done";
  const std::string fitted = canvas.Fit(hint, foot, p.Right - p.Left - 16);
  canvas.TextSize(fitted, foot, w, h);
  canvas.TextOut(p.Left + (p.Right - p.Left - w) / 2, p.Bottom - 6 - h, fitted, foot);
}
