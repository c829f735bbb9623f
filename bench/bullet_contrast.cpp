// How well the enemy bullets stand out from what is around them, over the
// whole stage: a measure to judge the art by, not a test.
//
//   zephra_bullet_contrast [--seeds 1,2,3] [--frames N] [--heaviest K] [--crops DIR]
//     plays every practice point with each seed (the autopilot of
//     zephra_stage_shots, an unbreakable ship), for N frames or until the
//     next point begins, and measures every enemy shot in flight in the K
//     frames with the most of them (at least 30 frames apart). With
//     --crops, writes the ten worst cases by each figure (below), each
//     from a moment of its own, as enlarged crops, and their places in
//     DIR/cases.txt.
//
//   zephra_bullet_contrast --cases FILE --crops DIR
//     crops the places FILE lists (a cases.txt of an earlier run, with
//     other art) from the same moments, and measures the shots there: the
//     game is the same, so the same shots are there.
//
// A shot's own pixels are those of its pattern that show in the picture;
// around it, the ring of pixels within 4 pixels of them (Euclidean
// distance), inside the playfield, leaving out every enemy shot (a shot
// beside another is not lost against the ground).
//
// The eye finds a small shape by whichever of its parts differs most from
// its ground: a dark rim over a light roof, a light core over dark asphalt.
// So each shot is split by brightness into thirds, and the darkest and the
// lightest third are each set against the ring; the shot's figure is the
// better of the two. The figure of the shot's mean colour is printed too:
// no single colour can stand out from both a white cloud and dark asphalt.
//
// Brightness contrast is WCAG's (relative luminance, (L1 + 0.05) /
// (L2 + 0.05)). The colour difference is CIEDE2000 between CIELAB colours
// (D65), of the parts' and the ring's mean colours (means taken in linear
// light), as seen with full vision and under the complete (severity 1)
// protanopia, deuteranopia and tritanopia of Machado, Oliveira and
// Fernandes (2009), applied in linear sRGB.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "bench/HeadlessGame.h"
#include "shell/Practice.h"

namespace {

// ---------------------------------------------------------------------------
// Colour

struct TLinear {
  double r = 0, g = 0, b = 0;
};

double ToLinear(int c) {
  const double v = c / 255.0;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

TLinear Linear(TColor c) { return {ToLinear((c >> 16) & 255), ToLinear((c >> 8) & 255), ToLinear(c & 255)}; }

double Luminance(const TLinear& c) { return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b; }

double Contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

enum TVision { Full, Protan, Deutan, Tritan, Visions };
const char* const VisionNames[Visions] = {"full vision", "protanopia", "deuteranopia", "tritanopia"};

using TMatrix = std::array<std::array<double, 3>, 3>;
const TMatrix Simulations[Visions] = {
    {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
    {{{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}}},
    {{{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}}},
    {{{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}}},
};

TLinear Seen(const TLinear& c, TVision v) {
  const TMatrix& m = Simulations[v];
  auto row = [&](int i) { return std::clamp(m[i][0] * c.r + m[i][1] * c.g + m[i][2] * c.b, 0.0, 1.0); };
  return {row(0), row(1), row(2)};
}

struct TLab {
  double L, a, b;
};

TLab Lab(const TLinear& c) {
  const double x = (0.4124564 * c.r + 0.3575761 * c.g + 0.1804375 * c.b) / 0.95047;
  const double y = 0.2126729 * c.r + 0.7151522 * c.g + 0.0721750 * c.b;
  const double z = (0.0193339 * c.r + 0.1191920 * c.g + 0.9503041 * c.b) / 1.08883;
  auto f = [](double t) {
    constexpr double d = 6.0 / 29.0;
    return t > d * d * d ? std::cbrt(t) : t / (3 * d * d) + 4.0 / 29.0;
  };
  return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

double Degrees(double rad) { return rad * 180.0 / M_PI; }
double Radians(double deg) { return deg * M_PI / 180.0; }

// CIEDE2000, as Sharma, Wu and Dalal (2005) set it out.
double DeltaE2000(const TLab& p, const TLab& q) {
  const double c1 = std::hypot(p.a, p.b), c2 = std::hypot(q.a, q.b);
  const double cMean7 = std::pow((c1 + c2) / 2, 7);
  const double g = 0.5 * (1 - std::sqrt(cMean7 / (cMean7 + std::pow(25.0, 7))));
  const double a1 = (1 + g) * p.a, a2 = (1 + g) * q.a;
  const double cp1 = std::hypot(a1, p.b), cp2 = std::hypot(a2, q.b);
  auto hue = [](double b, double a) {
    if (a == 0 && b == 0) return 0.0;
    const double h = Degrees(std::atan2(b, a));
    return h < 0 ? h + 360 : h;
  };
  const double h1 = hue(p.b, a1), h2 = hue(q.b, a2);
  const double dL = q.L - p.L, dC = cp2 - cp1;
  double dh = 0;
  if (cp1 * cp2 != 0) {
    dh = h2 - h1;
    if (dh > 180) dh -= 360;
    if (dh < -180) dh += 360;
  }
  const double dH = 2 * std::sqrt(cp1 * cp2) * std::sin(Radians(dh / 2));
  const double lMean = (p.L + q.L) / 2, cpMean = (cp1 + cp2) / 2;
  double hMean = h1 + h2;
  if (cp1 * cp2 != 0) {
    if (std::abs(h1 - h2) <= 180) hMean = (h1 + h2) / 2;
    else hMean = h1 + h2 < 360 ? (h1 + h2 + 360) / 2 : (h1 + h2 - 360) / 2;
  }
  const double t = 1 - 0.17 * std::cos(Radians(hMean - 30)) + 0.24 * std::cos(Radians(2 * hMean)) +
                   0.32 * std::cos(Radians(3 * hMean + 6)) - 0.20 * std::cos(Radians(4 * hMean - 63));
  const double dTheta = 30 * std::exp(-std::pow((hMean - 275) / 25, 2));
  const double cpMean7 = std::pow(cpMean, 7);
  const double rc = 2 * std::sqrt(cpMean7 / (cpMean7 + std::pow(25.0, 7)));
  const double l50 = (lMean - 50) * (lMean - 50);
  const double sl = 1 + 0.015 * l50 / std::sqrt(20 + l50);
  const double sc = 1 + 0.045 * cpMean, sh = 1 + 0.015 * cpMean * t;
  const double rt = -std::sin(Radians(2 * dTheta)) * rc;
  return std::sqrt(std::pow(dL / sl, 2) + std::pow(dC / sc, 2) + std::pow(dH / sh, 2) +
                   rt * (dC / sc) * (dH / sh));
}

// Two pairs of Sharma, Wu and Dalal's table, so that a slip in the formula
// shows before any figure is believed.
bool DeltaE2000Holds() {
  const double a = DeltaE2000({50, 2.6772, -79.7751}, {50, 0, -82.7485});
  const double b = DeltaE2000({50, 2.5, 0}, {73, 25, -18});
  return std::abs(a - 2.0425) < 1e-4 && std::abs(b - 27.1492) < 1e-4;
}

TLinear Mean(const std::vector<TLinear>& px, std::size_t from, std::size_t to) {
  TLinear m;
  for (std::size_t i = from; i < to; ++i) {
    m.r += px[i].r;
    m.g += px[i].g;
    m.b += px[i].b;
  }
  const double n = static_cast<double>(to - from);
  return {m.r / n, m.g / n, m.b / n};
}

// ---------------------------------------------------------------------------
// The stage

constexpr int FieldWidth = 480, FieldHeight = SurfaceHeight;
constexpr int Ring = 4;

struct TShotView {
  const TImageSprite* sprite;
  int x, y, pattern;
  bool beam;
};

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

// Shots in flight (patterns 0 to 2; 3 to 6 are their bursts) that show on
// the playfield.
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

// A pixel of the pattern that is drawn (not the transparent colour).
bool Drawn(const TPictureCollectionItem& image, int pattern, int px, int py, TColor& colour) {
  const TRect r = image.PatternRect(pattern);
  colour = image.Picture().Pixel(r.Left + px, r.Top + py);
  return !image.Transparent || colour != image.TransparentColor;
}

struct TShotFigures {
  int point = 0;
  std::uint32_t seed = 0;
  long frame = 0;
  bool beam = false;
  int cx = 0, cy = 0, w = 0, h = 0;  // the shot's centre and size, on the picture
  int pixels = 0;
  double ringLuminance = 0;
  double contrast = 0, meanContrast = 0;  // of its better third; of its mean colour
  std::array<double, Visions> difference{}, meanDifference{};
};

// The shots in flight of the picture just drawn, measured. A shot of which
// less than half shows, under a sprite drawn over it (a boss, the ship), is
// left out and counted in hidden: what hides it is the game's order of
// drawing, not its picture.
std::vector<TShotFigures> Measure(const TForm1& form, const TDirectDrawSurface& picture, int* hidden = nullptr) {
  const auto shots = ShotsInFlight(form);
  // Every enemy shot's pixels, bursts too: left out of every ring.
  std::vector<std::uint8_t> covered(FieldWidth * FieldHeight, 0);
  std::vector<TShotView> all;
  if (form.MyEngine) CollectShots(*form.MyEngine->Engine, all);
  for (const TShotView& s : all) {
    const auto& image = *s.sprite->Image();
    if (s.pattern < 0 || s.pattern >= image.PatternCount()) continue;
    for (int py = 0; py < image.Height(); ++py)
      for (int px = 0; px < image.Width(); ++px) {
        const int x = s.x + px, y = s.y + py;
        TColor c;
        if (x < 0 || y < 0 || x >= FieldWidth || y >= FieldHeight || !Drawn(image, s.pattern, px, py, c)) continue;
        covered[y * FieldWidth + x] = 1;
      }
  }
  std::vector<TShotFigures> out;
  for (const TShotView& s : shots) {
    const auto& image = *s.sprite->Image();
    std::vector<TLinear> own, ring;
    std::vector<std::uint8_t> mine(FieldWidth * FieldHeight, 0);
    int x0 = FieldWidth, y0 = FieldHeight, x1 = -1, y1 = -1, drawn = 0;
    for (int py = 0; py < image.Height(); ++py)
      for (int px = 0; px < image.Width(); ++px) {
        const int x = s.x + px, y = s.y + py;
        TColor c;
        if (x < 0 || y < 0 || x >= FieldWidth || y >= FieldHeight || !Drawn(image, s.pattern, px, py, c)) continue;
        mine[y * FieldWidth + x] = 1;
        ++drawn;
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        // Only what shows of it: a sprite drawn later may cover a part.
        if (picture.Pixel(x, y) == c) own.push_back(Linear(c));
      }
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

// The autopilot's game with an unbreakable ship, started at a practice point.
struct TPracticeRun {
  TPracticeRun(std::uint32_t seed, const TPracticePoint& point) : game(seed) {
    game.form->OnGameStart = [this, point] { StartPractice(*game.form, point, point.DefaultLevel()); };
  }
  // One frame; false once the section is over: the script has reached
  // the line where the next point begins (or wrapped), or limit frames
  // of play have passed.
  bool Step(int nextLine, long limit) {
    ++frame;
    TDXInputStates s;
    if (frame == 3) s.Include(isButton1);
    else s = Autopilot(*game.form, static_cast<std::uint64_t>(frame));
    if (game.form->Player) game.form->Player->FLife = 10.0;
    game.Tick(s);
    const TForm1& form = *game.form;
    if (!form.MyEngine) return frame < 100;  // still on the title
    if (played++ == 0) startLine = form.FCounter;
    if (form.FCounter < startLine) return false;
    return played < limit && (nextLine < 0 || form.FCounter < nextLine);
  }
  HeadlessGame game;
  long frame = 0, played = 0;
  int startLine = 0;
};

struct TOptions {
  std::vector<std::uint32_t> seeds{1, 2, 3};
  long frames = 6000;
  int heaviest = 6;
  std::string crops, cases;
};

// The frames of a section with the most shots in flight, at least gap
// frames apart, heaviest first.
std::vector<long> HeaviestFrames(const std::vector<std::pair<long, int>>& counts, int k, long gap) {
  auto order = counts;
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  std::vector<long> chosen;
  for (const auto& [frame, n] : order) {
    if (static_cast<int>(chosen.size()) == k || n == 0) break;
    if (std::all_of(chosen.begin(), chosen.end(), [&](long c) { return std::labs(c - frame) >= gap; }))
      chosen.push_back(frame);
  }
  return chosen;
}

// The picture's square around (cx, cy), each pixel drawn zoom x zoom.
bool SaveCrop(const TDirectDrawSurface& picture, int cx, int cy, int side, int zoom, const std::string& path) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, side * zoom, side * zoom, 32, SDL_PIXELFORMAT_RGB888);
  if (!s) return false;
  for (int y = 0; y < side * zoom; ++y)
    for (int x = 0; x < side * zoom; ++x) {
      const int px = cx - side / 2 + x / zoom, py = cy - side / 2 + y / zoom;
      const TColor c = px >= 0 && py >= 0 && px < FieldWidth && py < FieldHeight ? picture.Pixel(px, py) : 0;
      std::memcpy(static_cast<std::uint8_t*>(s->pixels) + y * s->pitch + 4 * x, &c, 4);
    }
  const bool ok = IMG_SavePNG(s, path.c_str()) == 0;
  SDL_FreeSurface(s);
  return ok;
}

struct TCase {
  std::string tag;  // which list it heads: "third" or "mean"
  int point;
  std::uint32_t seed;
  long frame;
  int cx, cy, side;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void Report(const char* title, const std::vector<TShotFigures>& shots) {
  if (shots.empty()) {
    std::printf("%s: none\n", title);
    return;
  }
  std::vector<double> c, m;
  for (const auto& s : shots) c.push_back(s.contrast), m.push_back(s.meanContrast);
  auto share = [](const std::vector<double>& v, double below) {
    return 100.0 * static_cast<double>(std::count_if(v.begin(), v.end(), [&](double x) { return x < below; })) /
           static_cast<double>(v.size());
  };
  std::printf("%s: %zu shots\n", title, shots.size());
  std::printf("  contrast, better third:  median %.2f:1, under 3:1 %.1f %%, under 2:1 %.1f %%, under 1.5:1 %.1f %%, "
              "least %.2f:1\n",
              Median(c), share(c, 3), share(c, 2), share(c, 1.5), *std::min_element(c.begin(), c.end()));
  std::printf("  contrast, mean colour:   median %.2f:1, under 3:1 %.1f %%, under 2:1 %.1f %%, under 1.5:1 %.1f %%, "
              "least %.2f:1\n",
              Median(m), share(m, 3), share(m, 2), share(m, 1.5), *std::min_element(m.begin(), m.end()));
  std::vector<double> g;
  for (const auto& s : shots) g.push_back(s.ringLuminance);
  std::sort(g.begin(), g.end());
  auto at = [&](double q) { return g[static_cast<std::size_t>(q * static_cast<double>(g.size() - 1))]; };
  std::printf("  the ground's luminance:  least %.3f, 1 %% %.3f, 10 %% %.3f, median %.3f, 90 %% %.3f, 99 %% %.3f, most %.3f\n",
              g.front(), at(0.01), at(0.1), at(0.5), at(0.9), at(0.99), g.back());
  for (int v = 0; v < Visions; ++v) {
    std::vector<double> d, md;
    for (const auto& s : shots) d.push_back(s.difference[v]), md.push_back(s.meanDifference[v]);
    std::sort(d.begin(), d.end());
    std::sort(md.begin(), md.end());
    std::printf("  CIEDE2000, %-12s  better third: least %5.1f, 1st percentile %5.1f, median %5.1f;"
                "  mean colour: least %5.1f, median %5.1f\n",
                VisionNames[v], d.front(), d[d.size() / 100], Median(d), md.front(), Median(md));
  }
}

void PrintShot(const char* lead, const TShotFigures& s, const std::vector<TPracticePoint>& points) {
  std::printf("%s%s seed %u frame %ld: %s at (%d, %d), %d px, ground luminance %.3f: contrast %.2f:1 (mean %.2f:1), "
              "CIEDE2000 %.1f / %.1f / %.1f / %.1f\n",
              lead, points[s.point].Name.c_str(), s.seed, s.frame, s.beam ? "beam" : "ball", s.cx, s.cy, s.pixels,
              s.ringLuminance, s.contrast, s.meanContrast, s.difference[Full], s.difference[Protan],
              s.difference[Deutan], s.difference[Tritan]);
}

int NextLine(const std::vector<TPracticePoint>& points, std::size_t i) {
  return i + 1 < points.size() ? points[i + 1].Line : -1;
}

// Plays point i with seed to each of frames (sorted) and calls at(frame).
void PlayTo(const std::vector<TPracticePoint>& points, std::size_t i, std::uint32_t seed, const std::vector<long>& frames,
            long limit, const std::function<void(long, const TForm1&, const TDirectDrawSurface&)>& at) {
  TPracticeRun run(seed, points[i]);
  for (long want : frames) {
    while (run.frame < want)
      if (!run.Step(NextLine(points, i), limit)) return;
    at(run.frame, *run.game.form, run.game.display.Surface());
  }
}

int CropCases(const TOptions& o, const std::vector<TPracticePoint>& points) {
  std::ifstream in(o.cases);
  if (!in) {
    std::fprintf(stderr, "zephra_bullet_contrast: cannot read %s\n", o.cases.c_str());
    return 2;
  }
  std::vector<TCase> cases;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream l(line);
    TCase c{};
    std::string name;
    if (!(l >> c.tag >> name >> c.seed >> c.frame >> c.cx >> c.cy >> c.side)) continue;
    const auto* p = FindPracticePoint(points, name);
    if (!p) {
      std::fprintf(stderr, "zephra_bullet_contrast: %s: no practice point %s\n", o.cases.c_str(), name.c_str());
      return 2;
    }
    c.point = static_cast<int>(p - points.data());
    cases.push_back(c);
  }
  std::map<std::string, int> n;
  for (const TCase& c : cases) {
    const int k = ++n[c.tag];
    PlayTo(points, c.point, c.seed, {c.frame}, c.frame + 1,
           [&](long frame, const TForm1& form, const TDirectDrawSurface& picture) {
             char number[8];
             std::snprintf(number, sizeof number, "%02d", k);
             const std::string path = o.crops + "/" + c.tag + number + "-" + points[c.point].Name + "-s" +
                                      std::to_string(c.seed) + "-f" + std::to_string(frame) + ".png";
             if (!SaveCrop(picture, c.cx, c.cy, c.side, 8, path)) {
               std::fprintf(stderr, "zephra_bullet_contrast: cannot write %s\n", path.c_str());
               std::exit(1);
             }
             for (TShotFigures s : Measure(form, picture))
               if (s.cx == c.cx && s.cy == c.cy) {
                 s.point = c.point, s.seed = c.seed, s.frame = frame;
                 PrintShot((c.tag + number + ": ").c_str(), s, points);
               }
             std::printf("  %s\n", path.c_str());
           });
  }
  return 0;
}

std::vector<std::uint32_t> ParseSeeds(const std::string& text) {
  std::vector<std::uint32_t> seeds;
  std::istringstream in(text);
  std::string one;
  while (std::getline(in, one, ',')) seeds.push_back(static_cast<std::uint32_t>(std::strtoul(one.c_str(), nullptr, 10)));
  return seeds;
}

}  // namespace

int main(int argc, char** argv) {
  TOptions o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool more = i + 1 < argc;
    if (a == "--seeds" && more) o.seeds = ParseSeeds(argv[++i]);
    else if (a == "--frames" && more) o.frames = std::strtol(argv[++i], nullptr, 10);
    else if (a == "--heaviest" && more) o.heaviest = std::atoi(argv[++i]);
    else if (a == "--crops" && more) o.crops = argv[++i];
    else if (a == "--cases" && more) o.cases = argv[++i];
    else {
      std::fprintf(stderr,
                   "usage: zephra_bullet_contrast [--seeds 1,2,3] [--frames N] [--heaviest K] [--crops DIR]\n"
                   "       zephra_bullet_contrast --cases FILE --crops DIR\n");
      return 2;
    }
  }
  if (o.seeds.empty() || o.frames < 1 || o.heaviest < 1 || (!o.cases.empty() && o.crops.empty())) {
    std::fprintf(stderr, "zephra_bullet_contrast: bad options (--cases needs --crops)\n");
    return 2;
  }
  if (!DeltaE2000Holds()) {
    std::fprintf(stderr, "zephra_bullet_contrast: CIEDE2000 does not give the published figures\n");
    return 1;
  }
  std::vector<TPracticePoint> points;
  {
    HeadlessGame probe(o.seeds.front());
    points = FindPracticePoints(probe.form->Fscene);
  }
  if (!o.crops.empty()) {
    std::error_code error;
    std::filesystem::create_directories(o.crops, error);
  }
  if (!o.cases.empty()) return CropCases(o, points);

  std::vector<TShotFigures> shots;
  int hidden = 0;
  for (std::size_t i = 0; i < points.size(); ++i)
    for (std::uint32_t seed : o.seeds) {
      // First the shots of every frame, then the heaviest frames again:
      // the game is the same each time.
      std::vector<std::pair<long, int>> counts;
      {
        TPracticeRun run(seed, points[i]);
        while (run.Step(NextLine(points, i), o.frames))
          if (run.game.form->MyEngine)
            counts.emplace_back(run.frame, static_cast<int>(ShotsInFlight(*run.game.form).size()));
      }
      auto frames = HeaviestFrames(counts, o.heaviest, 30);
      std::sort(frames.begin(), frames.end());
      std::size_t before = shots.size();
      PlayTo(points, i, seed, frames, o.frames, [&](long frame, const TForm1& form, const TDirectDrawSurface& picture) {
        for (TShotFigures s : Measure(form, picture, &hidden)) {
          s.point = static_cast<int>(i), s.seed = seed, s.frame = frame;
          shots.push_back(s);
        }
      });
      std::printf("%-20s seed %u: %ld frames, %zu shots measured in %zu frames\n", points[i].Name.c_str(), seed,
                  counts.empty() ? 0L : counts.back().first, shots.size() - before, frames.size());
      std::fflush(stdout);
    }

  std::printf("%d shots of which less than half showed (under a boss or the ship) left out\n", hidden);
  std::vector<TShotFigures> balls, beams;
  for (const auto& s : shots) (s.beam ? beams : balls).push_back(s);
  Report("every enemy shot", shots);
  Report("bullets", balls);
  Report("beams", beams);

  // The ten worst by each figure, each from a moment of its own (the
  // seeds change only the clouds, so one moment is not shown thrice).
  std::vector<std::pair<std::string, std::vector<TShotFigures>>> lists;
  for (const bool third : {true, false}) {
    auto order = shots;
    std::stable_sort(order.begin(), order.end(), [&](const TShotFigures& a, const TShotFigures& b) {
      return third ? a.contrast < b.contrast : a.meanContrast < b.meanContrast;
    });
    std::vector<TShotFigures> worst;
    for (const auto& s : order) {
      if (worst.size() == 10) break;
      if (std::none_of(worst.begin(), worst.end(),
                       [&](const TShotFigures& w) { return w.point == s.point && w.frame == s.frame; }))
        worst.push_back(s);
    }
    std::printf("the ten worst by the contrast of their %s:\n", third ? "better third" : "mean colour");
    for (const auto& s : worst) PrintShot("  ", s, points);
    lists.emplace_back(third ? "third" : "mean", worst);
  }
  if (!o.crops.empty()) {
    std::ofstream list(o.crops + "/cases.txt");
    for (const auto& [tag, worst] : lists)
      for (const auto& s : worst)
        list << tag << ' ' << points[s.point].Name << ' ' << s.seed << ' ' << s.frame << ' ' << s.cx << ' ' << s.cy
             << ' ' << std::max(s.w, s.h) + 24 << '\n';
    list.close();
    TOptions again = o;
    again.cases = o.crops + "/cases.txt";
    return CropCases(again, points);
  }
  return 0;
}
