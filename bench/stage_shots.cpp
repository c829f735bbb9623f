// Plays the stage headless with a simple autopilot and an unbreakable ship.
//
//   zephra_stage_shots SEED OUTDIR FRAME...
//     writes screenshots at chosen game frames: a way to look at any moment
//     of the stage without playing up to it. Prints one line per boss
//     entering or leaving and per stage wait.
//
//   zephra_stage_shots --record-pass DIR SEED
//     the autopilot plays a whole pass of the stage with a ship that can be
//     lost, one practice game for each section, as long as the shortest
//     straight game spends there (a lost ship starts the section again),
//     and writes each as a replay in DIR: a workload that
//     `zephra --headless --replay` plays exactly, for timing the whole
//     program over every wave, missile rain and boss.
//
//   zephra_stage_shots --passes N SEED
//     a soak: plays N whole passes of the stage (a pass ends when the
//     script's line counter wraps to 0) and prints, per pass, its frames,
//     the resident and the allocated memory at its end and how its waits
//     went. A wait that lets go while a sprite of its class is still there,
//     or holds after the last one has left, is printed as "wait fault" and
//     ends the run with status 1.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "bench/HeadlessGame.h"
#include "devices/Platform.h"
#include "devices/Random.h"
#include "shell/Practice.h"
#include "testhooks/MemoryUse.h"

namespace {

// The autopilot's game with an unbreakable ship, one frame per step.
struct AutoGame : HeadlessGame {
  using HeadlessGame::HeadlessGame;
  long frame = 0;

  void Step() {
    ++frame;
    TDXInputStates s;
    if (frame == 3) s.Include(isButton1);
    else s = Autopilot(*form, static_cast<std::uint64_t>(frame));
    if (form->Player) form->Player->FLife = 10.0;
    Tick(s);
  }
};

int CountSprites(const TSprite& s) {
  int n = 0;
  for (const TSprite* c : s.ChildList()) n += 1 + CountSprites(*c);
  return n;
}

int Shots(std::uint32_t seed, const std::string& dir, const std::set<long>& shots) {
  AutoGame game(seed);
  game.display.KeepLastFlip(true);
  TForm1& form = *game.form;
  int bosses = 0;
  bool waiting = false;
  while (game.frame < *shots.rbegin()) {
    game.Step();
    const long frame = game.frame;
    if (!form.MyEngine) continue;
    int n = 0, missiles = 0;
    for (const TSprite* c : form.MyEngine->Engine->ChildList()) {
      if (IsBoss(c)) ++n;
      if (dynamic_cast<const TEne41*>(c)) ++missiles;
    }
    if (n != bosses) std::printf("frame %ld: %d boss(es), line %d\n", frame, n, form.FCounter);
    if (form.wait != waiting)
      std::printf("frame %ld: wait %s %s\n", frame, form.wait ? "on" : "off", form.wait_n.c_str());
    bosses = n;
    waiting = form.wait;
    if (shots.count(frame)) {
      std::string error;
      const std::string path = dir + "/frame" + std::to_string(frame) + ".png";
      if (!game.display.SaveLastFlip(path, error)) std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
      else
        std::printf("frame %ld: %s (score %d, line %d, %d missiles)\n", frame, path.c_str(), Score, form.FCounter,
                    missiles);
    }
  }
  return 0;
}

// A pass takes about 27,000 frames; one that takes ten times that is stuck.
constexpr long MaxPassFrames = 270000;

int Soak(std::uint32_t seed, int passes) {
  AutoGame game(seed);
  TForm1& form = *game.form;
  const TMySpriteEngine* engine = nullptr;
  int pass = 0, waits = 0, faults = 0;
  long passStart = 0, held = 0, waitStart = 0;
  int lastCounter = 0;
  // The wait as the previous frame left it, and whether a sprite of the
  // class waited for was there at that moment: the next frame's script step
  // sees exactly that.
  bool waiting = false, present = false;
  std::string waitedFor;
  while (pass < passes) {
    game.Step();
    const long frame = game.frame;
    if (!form.MyEngine) {
      if (engine) {
        std::printf("frame %ld: the ship was lost\n", frame);
        return 1;
      }
      continue;
    }
    if (engine && form.MyEngine.get() != engine) {
      std::printf("frame %ld: a new game started\n", frame);
      return 1;
    }
    if (!engine) passStart = frame - 1;
    engine = form.MyEngine.get();

    if (waiting) {
      if (present && !form.wait) {
        std::printf("frame %ld: wait fault: let go while a %s was there\n", frame, waitedFor.c_str());
        ++faults;
      } else if (!present && form.wait) {
        std::printf("frame %ld: wait fault: still held after the last %s left\n", frame, waitedFor.c_str());
        ++faults;
      } else if (present) {
        ++held;
      } else {
        std::printf("frame %ld: wait for %s over after %ld frames\n", frame, waitedFor.c_str(), frame - waitStart);
      }
    } else if (form.wait) {
      ++waits;
      waitStart = frame;
    }
    waiting = form.wait;
    waitedFor = form.wait_n;
    present = waiting && form.MyEngine->find(waitedFor);

    if (form.FCounter < lastCounter) {
      ++pass;
      std::printf(
          "pass %d: frames %ld, rss_kib %ld, heap_kib %ld, waits %d, held %ld, wait_faults %d, score %d, sprites %d\n",
          pass, frame - passStart, ResidentKib(), HeapKib(), waits, held, faults, Score,
          CountSprites(*form.MyEngine->Engine));
      std::fflush(stdout);
      passStart = frame;
      waits = 0;
      held = 0;
    }
    lastCounter = form.FCounter;
    if (frame - passStart > MaxPassFrames) {
      std::printf("frame %ld: pass %d did not end within %ld frames\n", frame, pass + 1, MaxPassFrames);
      return 1;
    }
  }
  std::printf("frames %ld\n", game.frame);
  return faults ? 1 : 0;
}

// The last section, the second boss, is given this many frames: about what
// the autopilot takes to beat it.
constexpr long LastSectionFrames = 6000;

int RecordPass(const std::string& dir, std::uint32_t seed) {
  RandomGenerator.SetSeed(seed);
  const std::vector<TPracticePoint> points = FindPracticePoints(BuildStage());
  long total = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const TPracticePoint& point = points[i];
    const long frames = i + 1 < points.size() ? static_cast<long>(points[i + 1].Frames - point.Frames)
                                              : LastSectionFrames;
    const int level = point.DefaultLevel();
    HeadlessGame game(seed);
    TForm1& form = *game.form;
    TReplay replay;
    replay.Seed = seed;
    replay.Practice = TReplayPractice{point.Name, VolleyShots(level)};
    form.OnGameStart = [&] { StartPractice(form, point, level); };
    form.OnTick = [&](int lag, bool) {
      const TReplayRun run{lag, 1, ReplayStates(game.input.Current)};
      if (!replay.Runs.empty() && replay.Runs.back().Lag == lag && replay.Runs.back().States == run.States)
        ++replay.Runs.back().Count;
      else
        replay.Runs.push_back(run);
    };
    int games = 0;
    bool playing = false;
    for (long frame = 1; frame <= frames; ++frame) {
      game.Tick(Autopilot(form, static_cast<std::uint64_t>(frame)));
      if (form.MyEngine && !playing) ++games;
      playing = form.MyEngine != nullptr;
    }
    char name[32];
    std::snprintf(name, sizeof name, "%02zu-", i + 1);
    const std::string path = dir + "/" + name + point.Name + ".replay";
    std::string error;
    if (!WriteWholeFile(path, FormatReplay(replay), error)) {
      std::fprintf(stderr, "zephra_stage_shots: %s: %s\n", path.c_str(), error.c_str());
      return 1;
    }
    std::printf("%s: %ld frames, %d game(s), score %d\n", path.c_str(), frames, games, Score);
    total += frames;
  }
  std::printf("frames %ld\n", total);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--passes") {
    const int passes = std::atoi(argv[2]);
    if (passes < 1) {
      std::fprintf(stderr, "zephra_stage_shots: --passes needs a count of 1 or more\n");
      return 2;
    }
    return Soak(static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10)), passes);
  }
  if (argc == 4 && std::string(argv[1]) == "--record-pass")
    return RecordPass(argv[2], static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10)));
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: zephra_stage_shots SEED OUTDIR FRAME...\n"
                 "       zephra_stage_shots --record-pass DIR SEED\n"
                 "       zephra_stage_shots --passes N SEED\n");
    return 2;
  }
  const auto seed = static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10));
  std::set<long> shots;
  for (int i = 3; i < argc; ++i) shots.insert(std::strtol(argv[i], nullptr, 10));
  return Shots(seed, argv[2], shots);
}
