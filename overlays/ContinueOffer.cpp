#include "overlays/ContinueOffer.h"

#include "overlays/Regions.h"
#include "player/U_Player.h"
#include "shell/UnitForm.h"

namespace {

constexpr TColor Yellow = RGBColor(255, 255, 0);

}  // namespace

TContinueOffer::TContinueOffer(TOverlayLayer& layer, std::function<const TForm1*()> form,
                               std::vector<TPracticePoint> points, std::function<std::string()> key)
    : form(std::move(form)), points(std::move(points)), key(std::move(key)), piece(layer, *this) {}

std::size_t TContinueOffer::PointBefore(const std::vector<TPracticePoint>& points, int line) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < points.size(); ++i)
    if (points[i].Line <= line) at = i;
  return at;
}

// While the ship lives: where the script stands and what the ship fires.
void TContinueOffer::FramePlayed() {
  if (Phase() != TGamePhase::Play) return;
  const TForm1* f = form();
  if (!f || !f->Player || f->Player->Life() <= 0) return;
  lostLine = f->FCounter;
  lostLevel = f->Player->FShot;
}

void TContinueOffer::GameEnded(const TGameEnd&) {
  if (points.empty()) return;
  offer = TOffer{PointBefore(points, lostLine), lostLevel < 1 ? 1 : lostLevel > 8 ? 8 : lostLevel};
}

bool TContinueOffer::Take(TWindowKey k) {
  if (k != TWindowKey::Continue || Phase() != TGamePhase::Title || !offer) return false;
  if (OnContinue) OnContinue(*offer);
  return true;
}

bool TContinueOffer::TPiece::Shown(const TOverlayState& now, TRect& region) {
  region = Regions::TitleNotice;
  return now.Phase == TGamePhase::Title && offer.offer.has_value();
}

void TContinueOffer::TPiece::Draw(TRegionCanvas& canvas, const TOverlayState&) {
  const TContinueOffer::TOffer& o = *offer.offer;
  const TPracticePoint& p = offer.points[o.Point];
  const TOverlayFont font = canvas.Font(9, Yellow, clBlack), white = canvas.Font(9, clWhite, clBlack);
  const TRect& r = canvas.Region();
  int w = 0, h = 0;
  canvas.TextSize("Ag", font, w, h);
  const int shots = VolleyShots(o.Level);
  const std::string first = offer.key() + ": continue from " + (o.Point == 0 ? "the start" : p.Name) + " with " +
                            std::to_string(shots) + (shots == 1 ? " shot" : " shots");
  canvas.FillRect({r.Left, r.Top, r.Right, r.Top + 6 + 2 * (h + 2)}, clBlack);
  canvas.TextOut(r.Left + 4, r.Top + 3, canvas.Fit(first, font, r.Right - r.Left - 8), font);
  canvas.TextOut(r.Left + 4, r.Top + 5 + h, canvas.Fit("a practice game, where the last was lost: not in the best scores", white,
                                                      r.Right - r.Left - 8),
                 white);
}
