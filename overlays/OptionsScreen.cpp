#include "overlays/OptionsScreen.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "devices/Display.h"
#include "devices/Input.h"
#include "overlays/Hints.h"
#include "overlays/Regions.h"

namespace {

using TKind = TOptionsMenu::TKind;

constexpr TColor Yellow = RGBColor(255, 255, 0);
constexpr TColor Grey = RGBColor(150, 150, 150);
constexpr TColor Dim = RGBColor(60, 60, 60);

bool Is(const TRawPress& p, std::initializer_list<int> codes) {
  return p.Kind == TRawPress::Key && std::find(codes.begin(), codes.end(), p.Code) != codes.end();
}

bool IsPlayers(const TRawPress& p, const TSettings& s, TAction a) {
  return p.Kind == TRawPress::Key && Matches(s[a], p.Code, p.Alt, p.Shift) >= 0;
}

bool Inside(const TRect& r, double x, double y) { return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom; }

}  // namespace

class TOptionsScreen::TPiece final : public TOverlayPiece {
 public:
  TPiece(TOverlayLayer& layer, TOptionsScreen& screen) : TOverlayPiece(layer), screen(screen) {}
  bool Shown(const TOverlayState&, TRect& region) override {
    region = screen.fingers ? Regions::Fingers : Regions::Options;
    return true;
  }
  void Draw(TRegionCanvas& canvas, const TOverlayState&) override { screen.Draw(canvas); }
  bool OnTop() const override { return true; }

 private:
  TOptionsScreen& screen;
};

TOptionsScreen::TOptionsScreen(TOverlayLayer& layer, TControls& controls, TWindow& window, TOptionsPlace place,
                               std::function<TSettings()> settings, std::function<void(const TSettings&)> apply,
                               std::function<std::string()> trouble)
    : layer(layer),
      controls(controls),
      window(window),
      place(place),
      settings(std::move(settings)),
      apply(std::move(apply)),
      trouble(trouble ? std::move(trouble) : [] { return std::string(); }) {}

TOptionsScreen::~TOptionsScreen() {
  if (IsOpen()) controls.SetHeld(false);
}

void TOptionsScreen::Open() {
  if (IsOpen()) return;
  menu = std::make_unique<TOptionsMenu>(settings(), place);
  menu->OnChange = [this](const TSettings& s) { apply(s); };
  menu->OnName = [this] {
    if (OnName) OnName();
  };
  menu->OnDone = [this] { Close(); };
  top = 0;
  piece = std::make_unique<TPiece>(layer, *this);
  controls.SetHeld(true);
  Changed();
}

void TOptionsScreen::Close() {
  if (!IsOpen()) return;
  piece.reset();
  menu.reset();
  controls.SetHeld(false);
  Changed();
}

void TOptionsScreen::UseFingers() {
  if (!IsOpen() || fingers) return;
  fingers = true;
  top = 0;
  Changed();
}

void TOptionsScreen::Refresh() {
  if (menu) menu->SetSettings(settings());
  Changed();
}

bool TOptionsScreen::Take(TWindowKey key) {
  if (key != TWindowKey::Options || IsOpen()) return false;
  // On the title, and over the pause: a game under way is paused first.
  if (Phase() == TGamePhase::Play && !controls.PauseOn()) controls.SetPaused(true);
  if (Phase() != TGamePhase::Between || controls.PauseOn()) Open();
  return true;
}

bool TOptionsScreen::TakeRaw(const TRawPress& p) {
  if (!IsOpen()) return false;
  if (fingers) {
    fingers = false;
    top = 0;
  }
  TOptionsMenu& m = *menu;
  if (m.Capturing()) {
    if (!m.Press(p)) m.Cancel();
    Changed();
    return true;
  }
  const TSettings& s = m.Settings();
  const bool pad = p.Kind == TRawPress::PadButton, way = p.Kind == TRawPress::PadDirection;
  if ((way && p.Code == isUp) || Is(p, {SDLK_UP}) || IsPlayers(p, s, TAction::Up)) m.Move(-1);
  else if ((way && p.Code == isDown) || Is(p, {SDLK_DOWN}) || IsPlayers(p, s, TAction::Down)) m.Move(1);
  else if ((way && p.Code == isLeft) || Is(p, {SDLK_LEFT}) || IsPlayers(p, s, TAction::Left)) m.Side(-1);
  else if ((way && p.Code == isRight) || Is(p, {SDLK_RIGHT}) || IsPlayers(p, s, TAction::Right)) m.Side(1);
  else if (Is(p, {SDLK_PAGEUP})) m.Move(-10);
  else if (Is(p, {SDLK_PAGEDOWN})) m.Move(10);
  else if ((pad && p.Code == 1) || (!p.Repeat && Is(p, {SDLK_RETURN, SDLK_KP_ENTER, SDLK_SPACE}))) m.Activate();
  else if ((pad && p.Code == 3) || Is(p, {SDLK_DELETE, SDLK_BACKSPACE})) m.Clear();
  else if (!p.Repeat && IsPlayers(p, s, TAction::Mute)) {
    TSettings next = s;
    next.Mute = !next.Mute;
    m.SetSettings(next);
    apply(next);
  } else if ((pad && (p.Code == 2 || p.Code == 5 || p.Code == 7)) ||
             (!p.Repeat && (Is(p, {SDLK_ESCAPE}) || IsPlayers(p, s, TAction::Options)))) {
    Close();
    return true;
  }
  Changed();
  return true;
}

bool TOptionsScreen::TakeFinger(const TFingerEvent& f) {
  if (!IsOpen()) return false;
  double x = 0, y = 0;
  PicturePoint(f.X, f.Y, window.Rotation(), SurfaceWidth, SurfaceHeight, x, y);
  if (f.Kind == TFingerEvent::Down) {
    if (touch.Id >= 0) return true;  // one finger at a time
    touch = {f.Id, x, y, y, false};
    if (!fingers) {
      // The rows change size under the finger: this touch only shows them.
      fingers = true;
      touch.Dragged = true;
      Changed();
    }
    return true;
  }
  if (f.Id != touch.Id) return true;
  if (f.Kind == TFingerEvent::Move) {
    // Dragged a row's height or more, the rows scroll with the finger.
    const double row = rowsShown ? (Regions::Fingers.Bottom - Regions::Fingers.Top) / double(rowsShown + 4) : 30;
    if (std::abs(y - touch.StartY) > row / 2) touch.Dragged = true;
    if (touch.Dragged && std::abs(y - touch.Y) >= row) {
      const int by = static_cast<int>((touch.Y - y) / row);
      top = static_cast<std::size_t>(std::clamp(static_cast<int>(top) + by, 0, static_cast<int>(menu->Rows().size()) - 1));
      touch.Y -= by * row;
      Changed();
    }
    return true;
  }
  const bool tap = !touch.Dragged;
  touch.Id = -1;
  if (tap) Tap(x, y);
  Changed();
  return true;
}

void TOptionsScreen::Tap(double x, double y) {
  TOptionsMenu& m = *menu;
  if (m.Capturing()) {
    m.Cancel();
    return;
  }
  if (Inside(moreAbove, x, y)) top = top > rowsShown ? top - rowsShown : 0;
  if (Inside(moreBelow, x, y)) top += rowsShown;
  for (const TPlace& at : places) {
    if (!Inside(at.Band, x, y)) continue;
    const TOptionsMenu::TRow& row = m.Rows()[at.Row];
    if (row.Kind == TKind::Keys) {
      int cell = 0;
      while (cell + 1 < TOptionsMenu::KeyCells && x >= at.Cells[cell + 1]) ++cell;
      m.Choose(at.Row, cell);
      if (x >= at.Cells[0]) m.Activate();
    } else if (row.Kind == TKind::Choice) {
      m.Choose(at.Row);
      // "<" and ">" at the value's ends; the value itself steps on.
      if (x >= at.Cells[0] && x < at.Cells[1]) m.Side(-1);
      else if (x >= at.Cells[2] && x < at.Cells[3]) m.Side(1);
      else if (x >= at.Cells[1]) m.Activate();
    } else {
      m.Choose(at.Row);
      m.Activate();
    }
    return;
  }
}

std::string TOptionsScreen::Foot() const {
  const TOptionsMenu& m = *menu;
  if (m.Capturing()) {
    const auto& row = m.Rows()[m.Chosen()];
    return "Press the key or pad button for " + row.Label + (fingers ? " (tap: leave it)" : " (Esc: leave it)");
  }
  if (fingers) return "Tap a row; < > change it; tap a key, then press the new one";
  return "↑↓ choose  ←→ change  Enter/A set  Del/X clear  Esc/B back";
}

void TOptionsScreen::KeepChosenShown(std::size_t shown) {
  const std::size_t chosen = menu->Chosen();
  if (chosen < top) top = chosen > 0 && menu->Rows()[chosen - 1].Kind == TKind::Heading ? chosen - 1 : chosen;
  if (chosen >= top + shown) top = chosen + 1 - shown;
}

void TOptionsScreen::Draw(TRegionCanvas& canvas) {
  const int points = fingers ? 16 : 9;
  const TOverlayFont heading = canvas.Font(points, Yellow, clBlack), foot = canvas.Font(9, Grey, clBlack);
  const TOverlayFont said = canvas.Font(9, Yellow, clBlack);
  int w = 0, h = 0, fh = 0;
  canvas.TextSize("OPTIONS", heading, w, h);
  canvas.TextSize("Ag", foot, w, fh);
  const int step = h + (fingers ? 12 : 2);
  const TRect& p = canvas.Region();
  canvas.FillRect(p, clWhite);
  canvas.FillRect({p.Left + 1, p.Top + 1, p.Right - 1, p.Bottom - 1}, clBlack);
  canvas.TextSize("OPTIONS", heading, w, h);
  canvas.TextOut(p.Left + (p.Right - p.Left - w) / 2, p.Top + 4, "OPTIONS", heading);
  const int first = p.Top + 4 + step + 2, footTop = p.Bottom - 4 - 2 * (fh + 2);
  // A line above the rows and one under them say what more there is.
  rowsShown = static_cast<std::size_t>(std::max(1, (footTop - first) / step - 2));
  KeepChosenShown(rowsShown);
  const auto& rows = menu->Rows();
  top = std::min(top, rows.size() > rowsShown ? rows.size() - rowsShown : 0);
  places.clear();
  const int left = p.Left + 6, valueLeft = p.Left + (fingers ? 300 : 230);
  moreAbove = moreBelow = {};
  if (top > 0) {
    moreAbove = {p.Left + 1, first - 2, p.Right - 1, first + step - 2};
    canvas.TextOut(left, first, "↑ more", heading);
  }
  int y = first + step;
  std::size_t n = top;
  for (; n < rows.size() && n < top + rowsShown; ++n, y += step)
    DrawRow(canvas, rows[n], n, {p.Left + 2, y - 1, p.Right - 2, y + step - 1}, valueLeft, points);
  if (n < rows.size()) {
    moreBelow = {p.Left + 1, y - 1, p.Right - 1, y + step - 1};
    canvas.TextOut(left, y, "↓ more", heading);
  }
  const std::string word = !menu->Said().empty() ? menu->Said()
                           : trouble().empty()   ? std::string()
                                                 : "The settings are not saved: " + trouble();
  const int width = p.Right - p.Left - 12;
  if (!word.empty()) canvas.TextOut(left, footTop, canvas.Fit(word, said, width), said);
  const std::string hint = canvas.Fit(Foot(), foot, width);
  canvas.TextSize(hint, foot, w, h);
  canvas.TextOut(p.Left + (p.Right - p.Left - w) / 2, p.Bottom - 4 - fh, hint, foot);
}

void TOptionsScreen::DrawRow(TRegionCanvas& canvas, const TOptionsMenu::TRow& row, std::size_t index,
                             const TRect& band, int valueLeft, int points) {
  const TOptionsMenu& m = *menu;
  const bool lit = index == m.Chosen();
  const TOverlayFont white = canvas.Font(points, clWhite, clBlack), black = canvas.Font(points, clBlack, clWhite);
  const TOverlayFont yellow = canvas.Font(points, Yellow, clBlack), grey = canvas.Font(points, Grey, clBlack);
  const TOverlayFont dim = canvas.Font(points, clWhite, Dim);
  int w = 0, h = 0;
  canvas.TextSize("Ag", white, w, h);
  const int y = band.Top + (band.Bottom - band.Top - h) / 2, left = band.Left + 4, right = band.Right - 4;
  TPlace at{index, band, {valueLeft, valueLeft, right, right}};
  switch (row.Kind) {
    case TKind::Heading: canvas.TextOut(left, y, canvas.Fit(row.Label, yellow, right - left), yellow); return;
    case TKind::Info: canvas.TextOut(left + 8, y, canvas.Fit(row.Label, grey, right - left - 8), grey); return;
    default: break;
  }
  const bool whole = lit && row.Kind != TKind::Keys;
  if (lit) canvas.FillRect(band, whole ? clWhite : Dim);
  const TOverlayFont& label = whole ? black : lit ? dim : white;
  canvas.TextOut(left + 8, y, canvas.Fit(row.Label, label, valueLeft - left - 16), label);
  if (row.Kind == TKind::Choice) {
    // < value >, the volume with its bar.
    const int arrow = canvas.TextWidth("<", label) + 8;
    at.Cells[1] = valueLeft + arrow;
    at.Cells[2] = right - arrow;
    canvas.TextOut(valueLeft, y, "<", label);
    canvas.TextOut(right - arrow + 8, y, ">", label);
    int x = at.Cells[1];
    if (row.Bar)
      if (const auto full = row.Bar(m.Settings())) {
        const int cells = 10, cellW = h / 2 + 2;
        for (int c = 0; c < cells; ++c) {
          const TRect box{x + c * (cellW + 2), y + 2, x + c * (cellW + 2) + cellW, y + h - 2};
          const bool on = c < static_cast<int>(std::lround(*full * cells));
          canvas.FillRect(box, on ? (whole ? clBlack : clWhite) : (whole ? Grey : Dim));
        }
        x += cells * (cellW + 2) + 6;
      }
    canvas.TextOut(x, y, canvas.Fit(row.Value(m.Settings()), label, at.Cells[2] - x), label);
  } else if (row.Kind == TKind::Name) {
    const std::string& name = m.Settings().Name;
    canvas.TextOut(valueLeft, y, canvas.Fit(name.empty() ? "none yet: Enter to give one" : name, label, right - valueLeft),
                   label);
  } else if (row.Kind == TKind::Keys) {
    const int cellW = (right - valueLeft) / TOptionsMenu::KeyCells;
    for (int c = 0; c <= TOptionsMenu::KeyCells; ++c) at.Cells[c] = valueLeft + c * cellW;
    for (int c = 0; c < TOptionsMenu::KeyCells; ++c) {
      const TRect box{at.Cells[c], band.Top, at.Cells[c] + cellW - 4, band.Bottom};
      const bool chosen = lit && c == m.Cell();
      const bool waiting = chosen && m.Capturing();
      if (chosen) canvas.FillRect(box, waiting ? Yellow : clWhite);
      const TOverlayFont& font = chosen ? canvas.Font(points, clBlack, waiting ? Yellow : clWhite) : lit ? dim : white;
      const std::string text = waiting ? "press..." : m.CellText(row, c);
      canvas.TextOut(box.Left + 4, y, canvas.Fit(text.empty() ? "-" : text, font, cellW - 12), font);
    }
  }
  places.push_back(at);
}
