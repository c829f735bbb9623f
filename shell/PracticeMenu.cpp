#include "shell/PracticeMenu.h"

#include <algorithm>

#include "sprites/GameContext.h"

namespace {

constexpr TColor Grey = RGBColor(160, 160, 160);
constexpr TColor Yellow = RGBColor(255, 255, 0);

// The band under the title's box, which the title leaves black.
constexpr int BandLeft = 40, BandTop = 440;
constexpr int FontPoints = 11;

// What the player meets at a point, as a line.
std::string MeetsText(const TPracticePoint& p) {
  std::string s;
  for (const auto& m : p.Meets) s += (s.empty() ? "" : ", ") + m;
  return s;
}

}  // namespace

TPracticeMenu::TPracticeMenu(std::vector<TPracticePoint> points, std::size_t point, int level, TWindow* window,
                             std::string face)
    : points(std::move(points)),
      point(point),
      level(level),
      window(window),
      face(std::move(face)),
      stateBefore(GameState) {
  if (this->points.empty()) this->points.push_back({});  // a stage without enemies has its start
  this->point = std::min(point, this->points.size() - 1);
  this->level = std::clamp(level, 1, 8);
  if (window) window->AddOverlay(*this);
}

TPracticeMenu::~TPracticeMenu() {
  if (window) window->RemoveOverlay(*this);
}

void TPracticeMenu::Move(int direction) {
  switch (direction) {
    case 0:
    case 1: {
      const std::size_t was = point;
      if (direction == 0 && point > 0) --point;
      if (direction == 1 && point + 1 < points.size()) ++point;
      // A new point brings the volley a straight game has there.
      if (point != was) level = point == 0 ? 1 : points[point].DefaultLevel();
      break;
    }
    case 2: level = std::max(1, level - 1); break;
    case 3: level = std::min(8, level + 1); break;
  }
}

void TPracticeMenu::GameFrame(TDXInputStates polled) {
  const TDXInputState directions[4] = {isUp, isDown, isLeft, isRight};
  const bool title = stateBefore == gsTitle && GameState == gsTitle;
  stateBefore = GameState;
  for (int d = 0; d < 4; ++d) {
    const bool down = polled.Contains(directions[d]);
    if (!title) {
      // A direction held as the title comes (from the game just over)
      // must be let go before it moves anything.
      held[d] = down ? -1 : 0;
      continue;
    }
    if (!down) {
      held[d] = 0;
    } else if (held[d] >= 0) {
      ++held[d];
      const int repeat = held[d] - 1 - RepeatAfter;
      if (held[d] == 1 || (repeat >= 0 && repeat % RepeatEvery == 0)) Move(d);
    }
  }
}

void TPracticeMenu::Draw(TOverlayCanvas& canvas) {
  if (GameState != gsTitle || face.empty()) return;
  const TOverlayFont grey{face, FontPoints, Grey, clBlack}, white{face, FontPoints, clWhite, clBlack},
      yellow{face, FontPoints, Yellow, clBlack};
  // Pieces of text one after the other along a line.
  int x = 0, y = 0, w = 0, h = 0;
  const auto put = [&](const std::string& text, const TOverlayFont& font) {
    canvas.TextSize(text, font, w, h);
    canvas.TextOut(x, y, text, font);
    x += w;
  };
  const TPracticePoint& p = Point();
  x = BandLeft + 8;
  y = BandTop + 4;
  put("↑↓ start at ", grey);
  put(point == 0 ? "the start" : p.Name, white);
  put(std::string("  (") + std::to_string(point + 1) + " of " + std::to_string(points.size()) + ")", grey);
  x = std::max(x + 24, BandLeft + 330);
  put("←→ volley ", grey);
  const int shots = VolleyShots(level);
  put(std::to_string(shots) + (shots == 1 ? " shot" : " shots"), white);
  x = BandLeft + 8;
  y += h + 4;
  if (Straight()) {
    put("the whole stage, for the best scores", grey);
  } else {
    put("practice", yellow);
    const std::string meets = MeetsText(p);
    put(std::string(" (not among the best scores)") + (point == 0 || meets.empty() ? "" : ": meets " + meets),
        grey);
  }
}
