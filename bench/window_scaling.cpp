// What a frame costs the CPU to show the picture full screen where no
// graphics card draws: each way of scaling it to a screen's size, one frame
// each (the picture handed over, scaled and laid on the window's pixels).
//
//   cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEPHRA_BENCH=ON -DZEPHRA_TESTS=OFF
//   cmake --build build-bench -j 6 && build-bench/bench/zephra_window_scaling
//
// The arguments are the screen's width and height.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstring>
#include <vector>

#include "devices/Display.h"
#include "devices/video/PictureFit.h"

namespace {

// A picture with as many edges as the game's: stripes of eight colours.
struct TFrame {
  SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, SurfaceWidth, SurfaceHeight, 32, SDL_PIXELFORMAT_RGB888);
  SDL_Surface* out;
  TPictureFit fit;

  TFrame(int w, int h, TScaling scaling)
      : out(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888)),
        fit(FitPicture(w, h, SurfaceWidth, SurfaceHeight, scaling)) {
    auto* p = static_cast<std::uint32_t*>(picture->pixels);
    for (int y = 0; y < SurfaceHeight; ++y)
      for (int x = 0; x < SurfaceWidth; ++x)
        p[y * (picture->pitch / 4) + x] = 0x1F3F7Fu * static_cast<std::uint32_t>(((x / 7) ^ (y / 5)) & 7);
  }
  ~TFrame() {
    SDL_FreeSurface(out);
    SDL_FreeSurface(picture);
  }
  SDL_Rect Onto() const { return SDL_Rect{fit.X, fit.Y, fit.W, fit.H}; }
  void Label(benchmark::State& state) const {
    state.SetLabel(std::to_string(fit.W) + "x" + std::to_string(fit.H) + (fit.Smooth ? " smooth from " : " whole ") +
                   std::to_string(fit.Prescale) + "x");
  }
};

// Whole squares only: SDL's nearest-neighbour scaling, the window's way at
// a whole scale above one.
void WholeSquares(benchmark::State& state) {
  TFrame f(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), TScaling::Whole);
  SDL_Rect onto = f.Onto();
  for (auto _ : state) SDL_BlitScaled(f.picture, nullptr, f.out, &onto);
  f.Label(state);
}

// SDL's own pieces: the picture prescaled into a surface of its own with
// whole squares, then scaled down with SDL_SoftStretchLinear.
void SdlPrescaleThenLinear(benchmark::State& state) {
  TFrame f(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), TScaling::Smooth);
  SDL_Surface* big = SDL_CreateRGBSurfaceWithFormat(0, SurfaceWidth * f.fit.Prescale, SurfaceHeight * f.fit.Prescale,
                                                    32, SDL_PIXELFORMAT_RGB888);
  SDL_Rect onto = f.Onto();
  for (auto _ : state) {
    SDL_BlitScaled(f.picture, nullptr, big, nullptr);
    SDL_SoftStretchLinear(big, nullptr, f.out, &onto);
  }
  SDL_FreeSurface(big);
  f.Label(state);
}

// SDL's software renderer drawing into the window's pixels, with the
// picture's texture scaled as asked.
struct TSoftware {
  SDL_Renderer* renderer;
  SDL_Texture* picture;
  TSoftware(SDL_Surface* out, SDL_ScaleMode mode)
      : renderer(SDL_CreateSoftwareRenderer(out)),
        picture(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, SurfaceWidth,
                                  SurfaceHeight)) {
    SDL_SetTextureScaleMode(picture, mode);
  }
  ~TSoftware() {
    SDL_DestroyTexture(picture);
    SDL_DestroyRenderer(renderer);
  }
};

// The picture's texture into a render target of the prescaled size, which
// goes onto the output with linear scaling.
void SdlRendererTarget(benchmark::State& state) {
  TFrame f(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), TScaling::Smooth);
  TSoftware r(f.out, SDL_ScaleModeNearest);
  SDL_Texture* big = SDL_CreateTexture(r.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                                       SurfaceWidth * f.fit.Prescale, SurfaceHeight * f.fit.Prescale);
  SDL_SetTextureScaleMode(big, SDL_ScaleModeLinear);
  const SDL_Rect onto = f.Onto();
  for (auto _ : state) {
    SDL_UpdateTexture(r.picture, nullptr, f.picture->pixels, f.picture->pitch);
    SDL_SetRenderTarget(r.renderer, big);
    SDL_RenderCopy(r.renderer, r.picture, nullptr, nullptr);
    SDL_SetRenderTarget(r.renderer, nullptr);
    SDL_RenderCopy(r.renderer, big, nullptr, &onto);
    SDL_RenderPresent(r.renderer);
  }
  SDL_DestroyTexture(big);
  f.Label(state);
}

// The picture's own texture scaled linearly, no prescale: cheaper, but
// every pixel of the picture is blurred.
void SdlRendererLinearOnly(benchmark::State& state) {
  TFrame f(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), TScaling::Smooth);
  TSoftware r(f.out, SDL_ScaleModeLinear);
  const SDL_Rect onto = f.Onto();
  for (auto _ : state) {
    SDL_UpdateTexture(r.picture, nullptr, f.picture->pixels, f.picture->pitch);
    SDL_RenderCopy(r.renderer, r.picture, nullptr, &onto);
    SDL_RenderPresent(r.renderer);
  }
  f.Label(state);
}

// The window's way: the picture copied for its overlays, then the sharp
// scaler's one pass.
void SharpScaler(benchmark::State& state) {
  TFrame f(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), TScaling::Smooth);
  SDL_Surface* composed = SDL_CreateRGBSurfaceWithFormat(0, SurfaceWidth, SurfaceHeight, 32, SDL_PIXELFORMAT_RGB888);
  TSharpScaler scaler;
  for (auto _ : state) {
    std::memcpy(composed->pixels, f.picture->pixels, static_cast<std::size_t>(f.picture->pitch) * SurfaceHeight);
    scaler.ScaleSurface(composed, f.out, f.fit);
    benchmark::ClobberMemory();
  }
  SDL_FreeSurface(composed);
  f.Label(state);
}

void Screens(benchmark::internal::Benchmark* b) {
  b->Args({1920, 1080})->Args({1366, 768})->Args({1280, 1024})->Unit(benchmark::kMicrosecond);
}

BENCHMARK(WholeSquares)->Apply(Screens);
BENCHMARK(SdlPrescaleThenLinear)->Apply(Screens);
BENCHMARK(SdlRendererTarget)->Apply(Screens);
BENCHMARK(SdlRendererLinearOnly)->Apply(Screens);
BENCHMARK(SharpScaler)->Apply(Screens);

}  // namespace

BENCHMARK_MAIN();
