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
#include "bench/ShotFigures.h"
#include "shell/Practice.h"

namespace {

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
