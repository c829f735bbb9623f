#include "bench/ShotFigures.h"

#include <algorithm>
#include <cmath>

#include "enemies/U_Ene.h"

namespace {

constexpr int Ring = 4;

void CollectShots(const TSprite& s, std::vector<TShotView>& out) {
  if (!s.Visible) return;
  for (const TSprite* c : s.ChildList()) {
    if (auto* shot = dynamic_cast<const TEneBulletSprite*>(c); shot && shot->Image()) {
      const int k = static_cast<int>(std::trunc(shot->AnimPos)) + shot->AnimStart;
      out.push_back({shot, static_cast<int>(std::lround(shot->WorldX())), static_cast<int>(std::lround(shot->WorldY())),
                     k, shot->Image()->Name == "beam"});
    }
    CollectShots(*c, out);
  }
}

}  // namespace

std::vector<TShotView> ShotsInFlight(const TForm1& form) {
  std::vector<TShotView> all, flying;
  if (!form.MyEngine) return flying;
  CollectShots(*form.MyEngine->Engine, all);
  for (const TShotView& s : all) {
    const auto* image = s.sprite->Image();
    if (s.pattern < 0 || s.pattern > 2) continue;
    if (s.x + image->Width() <= 0 || s.x >= FieldWidth || s.y + image->Height() <= 0 || s.y >= FieldHeight) continue;
    flying.push_back(s);
  }
  return flying;
}

namespace {

// A pixel of the pattern that is drawn (not the transparent colour).
bool Drawn(const TPictureCollectionItem& image, int pattern, int px, int py, TColor& colour) {
  const TRect r = image.PatternRect(pattern);
  colour = image.Picture().Pixel(r.Left + px, r.Top + py);
  return !image.Transparent || colour != image.TransparentColor;
}

// f(x, y, colour) for each of the shot's drawn pixels on the playfield.
template <class F>
void EachDrawnPixel(const TShotView& s, F f) {
  const auto& image = *s.sprite->Image();
  for (int py = 0; py < image.Height(); ++py)
    for (int px = 0; px < image.Width(); ++px) {
      const int x = s.x + px, y = s.y + py;
      TColor c;
      if (x < 0 || y < 0 || x >= FieldWidth || y >= FieldHeight || !Drawn(image, s.pattern, px, py, c)) continue;
      f(x, y, c);
    }
}

}  // namespace

// The shots in flight of the picture just drawn, measured. A shot of which
// less than half shows, under a sprite drawn over it (a boss, the ship), is
// left out and counted in hidden: what hides it is the game's order of
// drawing, not its picture.
std::vector<TShotFigures> Measure(const TForm1& form, const TDirectDrawSurface& picture, int* hidden) {
  const auto shots = ShotsInFlight(form);
  // Every enemy shot's pixels, bursts too: left out of every ring.
  std::vector<std::uint8_t> covered(FieldWidth * FieldHeight, 0);
  std::vector<TShotView> all;
  if (form.MyEngine) CollectShots(*form.MyEngine->Engine, all);
  for (const TShotView& s : all) {
    if (s.pattern < 0 || s.pattern >= s.sprite->Image()->PatternCount()) continue;
    EachDrawnPixel(s, [&](int x, int y, TColor) { covered[y * FieldWidth + x] = 1; });
  }
  std::vector<TShotFigures> out;
  for (const TShotView& s : shots) {
    const auto& image = *s.sprite->Image();
    std::vector<TLinear> own, ring;
    std::vector<std::uint8_t> mine(FieldWidth * FieldHeight, 0);
    int x0 = FieldWidth, y0 = FieldHeight, x1 = -1, y1 = -1, drawn = 0;
    EachDrawnPixel(s, [&](int x, int y, TColor c) {
      mine[y * FieldWidth + x] = 1;
      ++drawn;
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      // Only what shows of it: a sprite drawn later may cover a part.
      if (picture.Pixel(x, y) == c) own.push_back(Linear(c));
    });
    if (own.size() < 6 || 2 * static_cast<int>(own.size()) < drawn) {
      if (hidden) ++*hidden;
      continue;
    }
    for (int y = std::max(0, y0 - Ring); y <= std::min(FieldHeight - 1, y1 + Ring); ++y)
      for (int x = std::max(0, x0 - Ring); x <= std::min(FieldWidth - 1, x1 + Ring); ++x) {
        if (covered[y * FieldWidth + x]) continue;
        bool near = false;
        for (int dy = -Ring; dy <= Ring && !near; ++dy)
          for (int dx = -Ring; dx <= Ring && !near; ++dx) {
            const int nx = x + dx, ny = y + dy;
            near = dx * dx + dy * dy <= Ring * Ring && nx >= 0 && ny >= 0 && nx < FieldWidth && ny < FieldHeight &&
                   mine[ny * FieldWidth + nx];
          }
        if (near) ring.push_back(Linear(picture.Pixel(x, y)));
      }
    if (ring.size() < 8) continue;

    std::sort(own.begin(), own.end(),
              [](const TLinear& a, const TLinear& b) { return Luminance(a) < Luminance(b); });
    const std::size_t third = std::max<std::size_t>(1, own.size() / 3);
    const TLinear dark = Mean(own, 0, third), light = Mean(own, own.size() - third, own.size());
    const TLinear whole = Mean(own, 0, own.size()), around = Mean(ring, 0, ring.size());

    TShotFigures f;
    f.beam = s.beam;
    f.cx = s.x + image.Width() / 2;
    f.cy = s.y + image.Height() / 2;
    f.w = image.Width();
    f.h = image.Height();
    f.pixels = static_cast<int>(own.size());
    f.ringLuminance = Luminance(around);
    f.contrast = std::max(Contrast(Luminance(dark), f.ringLuminance), Contrast(Luminance(light), f.ringLuminance));
    f.meanContrast = Contrast(Luminance(whole), f.ringLuminance);
    for (int v = 0; v < Visions; ++v) {
      const auto vision = static_cast<TVision>(v);
      const TLab ground = Lab(Seen(around, vision));
      f.difference[v] = std::max(DeltaE2000(Lab(Seen(dark, vision)), ground),
                                 DeltaE2000(Lab(Seen(light, vision)), ground));
      f.meanDifference[v] = DeltaE2000(Lab(Seen(whole, vision)), ground);
    }
    out.push_back(f);
  }
  return out;
}
