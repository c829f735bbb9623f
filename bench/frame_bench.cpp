// Frame costs: the whole headless game frame against the memory-bound floor
// of one fill and one copy of the frame's bytes, and how the move and
// collision pass grows with the number of sprites.
//
//   cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DZEPHRA_BENCH=ON -DZEPHRA_TESTS=OFF
//   cmake --build build-bench -j && build-bench/bench/zephra_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/HeadlessGame.h"
#include "devices/video/Rotation.h"

namespace {

constexpr std::size_t FrameBytes = std::size_t(SurfaceWidth) * SurfaceHeight * 4;

// What a player does: fire all the time and weave left and right.
TDXInputStates PlayerInput(std::uint64_t frame) {
  TDXInputStates s;
  s.Include(isButton1);
  s.Include((frame / 90) % 2 ? isLeft : isRight);
  if ((frame / 400) % 2) s.Include(isUp);
  else s.Include(isDown);
  return s;
}

// A new game, out of the timing, at the start of each stretch of `length`
// frames, then taken to where the stretch begins. The ship keeps its life
// topped up, but ramming a boss still destroys it: a stretch that loses it
// starts again.
void StartStretch(benchmark::State& state, std::unique_ptr<HeadlessGame>& game, std::uint64_t& frame,
                  std::uint64_t length, void (*skipTo)(TForm1&) = nullptr) {
  const bool shipIsDown = game && (!game->form->Player || game->form->Player->Fmain != 0);
  if (game && frame % length != 0 && !shipIsDown) return;
  frame = 0;
  state.PauseTiming();
  game.reset();
  game = std::make_unique<HeadlessGame>(1);
  game->Start();
  if (skipTo) skipTo(*game->form);
  state.ResumeTiming();
}

void BM_FillCopyFloor(benchmark::State& state) {
  std::vector<std::uint8_t> a(FrameBytes), b(FrameBytes);
  for (auto _ : state) {
    std::memset(a.data(), 0, FrameBytes);
    benchmark::ClobberMemory();
    std::memcpy(b.data(), a.data(), FrameBytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 2 * FrameBytes));
}
BENCHMARK(BM_FillCopyFloor);

void BM_TitleFrame(benchmark::State& state) {
  HeadlessGame game(1);
  game.Tick({});
  for (auto _ : state) game.Tick({});
}
BENCHMARK(BM_TitleFrame);

// Whole play frames: script step, background, moves and collisions, draw,
// panel, through the first 6,000 frames of the stage (waves, volleys, the
// first boss), then again from the start.
void BM_PlayFrame(benchmark::State& state) {
  std::unique_ptr<HeadlessGame> game;
  std::uint64_t frame = 0;
  for (auto _ : state) {
    StartStretch(state, game, frame, 6000);
    if (Form1->Player) Form1->Player->FLife = 10.0;
    game->Tick(PlayerInput(frame++));
  }
}
BENCHMARK(BM_PlayFrame);

// The heaviest stretch of the stage: the last missile rain with the second
// boss coming in on it, its beam volleys and rings, and the ship at full
// fire power tapping fire. Reports the largest number of sprites seen.
void BM_HeaviestFrames(benchmark::State& state) {
  std::unique_ptr<HeadlessGame> game;
  std::uint64_t frame = 0;
  std::size_t most = 0;
  for (auto _ : state) {
    StartStretch(state, game, frame, 1500, [](TForm1& form) {
      int boss = 0;
      while (form.Fscene[static_cast<std::size_t>(boss)].rfind("TEneB2", 0) != 0) ++boss;
      form.FCounter = boss - 1002;  // the rain before the boss
      form.FTime = 0;
    });
    TMySprite* ship = Form1->Player;
    if (ship) {
      ship->FLife = 10.0;
      ship->FShot = 8;
    }
    TDXInputStates s = PlayerInput(frame);
    if (frame % 2) s.Exclude(isButton1);
    game->Tick(s);
    ++frame;
    std::size_t n = 0;
    for (const TSprite* c : Form1->MyEngine->Engine->ChildList()) n += 1 + c->ChildList().size();
    most = std::max(most, n);
  }
  state.counters["most_sprites"] = static_cast<double>(most);
}
BENCHMARK(BM_HeaviestFrames);

// One whole pass of the stage, from the first line until the script starts
// again, played by the autopilot with an unbreakable ship: every wave, both
// bosses and the missile rains, at the fire power the autopilot collects.
// frames_per_second is the figure to hold against the floor above.
void BM_WholeStage(benchmark::State& state) {
  std::uint64_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto game = std::make_unique<HeadlessGame>(1);
    game->Start();
    state.ResumeTiming();
    TForm1& form = *game->form;
    for (int last = form.FCounter; form.FCounter >= last; ++frames) {
      last = form.FCounter;
      if (form.Player) form.Player->FLife = 10.0;
      game->Tick(Autopilot(form, frames));
    }
    state.PauseTiming();
    game.reset();
    state.ResumeTiming();
  }
  state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
  state.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WholeStage)->Unit(benchmark::kMillisecond)->Iterations(2);

// A sprite that drifts round a small circuit and runs its collision test
// every move, as every shot, enemy and item of the game does. As in the
// game, most are shots that act only on enemies, one in ten is an enemy
// that acts only on shots.
class Drifter : public TImageSprite {
 public:
  Drifter(TSprite* parent, int i, bool narrowed) : TImageSprite(parent), phase(i) {
    Width = 8;
    Height = 8;
    X = (i * 37) % 470;
    Y = (i * 91) % 470;
    SetZ(4000);
    const bool enemy = i % 10 == 0;
    SetCollisionKind(enemy ? ckEnemy : ckPlayerShot);
    actsOn = enemy ? ckPlayerShot : ckEnemy;
    if (narrowed) CollisionTargets = actsOn;
  }
  void DoMove(int MoveCount) override {
    TImageSprite::DoMove(MoveCount);
    const int step = (phase++ / 32) % 4;
    X += step == 0 ? 1 : step == 2 ? -1 : 0;
    Y += step == 1 ? 1 : step == 3 ? -1 : 0;
    Collision();
  }
  void DoCollision(TSprite* Sprite, bool& Done) override {
    if (Sprite->CollisionKind() & actsOn) Done = true;
  }

 private:
  int phase;
  unsigned actsOn;
};

// Arguments: the number of sprites, and whether their tests look only at
// the kinds they act on (1, as the game's do) or at the whole tree (0).
void BM_MoveAndCollide(benchmark::State& state) {
  TMySpriteEngine engine;
  for (int i = 0; i < state.range(0); ++i) new Drifter(engine.Engine, i, state.range(1) != 0);
  for (auto _ : state) {
    engine.Move(1);
    engine.Dead();
  }
}
BENCHMARK(BM_MoveAndCollide)
    ->ArgsProduct({{50, 200, 1000, 5000}, {0, 1}})
    ->ArgNames({"sprites", "narrowed"})
    ->Unit(benchmark::kMicrosecond);

// What the window's pixels cost a frame without a graphics card: the
// picture copied upright row by row, against the copy turned for a monitor
// on its side (a column of the picture is a row of the window), at scale 1
// and 2.
void BM_WindowCopy(benchmark::State& state) {
  const int rotation = static_cast<int>(state.range(0)), scale = static_cast<int>(state.range(1));
  std::vector<std::uint32_t> src(std::size_t(SurfaceWidth) * SurfaceHeight, 0x123456);
  std::vector<std::uint32_t> dst(src.size() * scale * scale);
  for (auto _ : state) {
    if (rotation) {
      CopyTurned(src.data(), SurfaceWidth, SurfaceWidth, SurfaceHeight, dst.data(), SurfaceHeight * scale, rotation,
                 scale);
    } else {
      for (int y = 0; y < SurfaceHeight; ++y)
        for (int j = 0; j < scale; ++j)
          if (scale == 1) {
            std::memcpy(dst.data() + std::size_t(y) * SurfaceWidth, src.data() + std::size_t(y) * SurfaceWidth,
                        std::size_t(SurfaceWidth) * 4);
          } else {
            std::uint32_t* row = dst.data() + (std::size_t(y) * scale + j) * SurfaceWidth * scale;
            for (int x = 0; x < SurfaceWidth; ++x) std::fill_n(row + x * scale, scale, src[std::size_t(y) * SurfaceWidth + x]);
          }
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_WindowCopy)->ArgsProduct({{0, 90}, {1, 2}})->ArgNames({"rotation", "scale"})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
