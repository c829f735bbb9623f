// Zephra: program entry. Started bare, it opens the game's window and
// plays. The options (see --help) drive replays, traces and tests.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "automation/ExportAssets.h"
#include "automation/Options.h"
#include "automation/Replay.h"
#include "automation/Trace.h"
#include "devices/Backend.h"
#include "devices/Clock.h"
#include "devices/Platform.h"
#include "devices/Random.h"
#include "devices/SdlBackend.h"
#include "shell/GameLoop.h"
#include "shell/UnitForm.h"

namespace {

std::uint32_t ClockSeed() {
  return static_cast<std::uint32_t>(std::time(nullptr)) ^ static_cast<std::uint32_t>(SDL_GetPerformanceCounter());
}

int ExportAll(const std::string& dir) {
  StartSdlCore();
  IMG_Init(IMG_INIT_PNG);
  TDXImageList list1, list2;
  TDXWaveList waves;
  LoadImageList1(list1);
  LoadImageList2(list2);
  LoadWaveList1(waves);
  ExportAssets(dir, list1, list2, waves);
  return 0;
}

TBackendOptions BackendOf(const TOptions& o, bool replaying) {
  TBackendOptions b;
  b.Headless = o.Headless;
  b.Mute = o.Mute;
  b.Window = {o.Scale, o.Fullscreen, TForm1::FontName};
  b.AlwaysDraw = replaying;  // a replay draws even while minimised
  b.KeepLastFlip = !o.Screenshot.empty();
  b.LiveInput = !replaying;
  b.Caption = TForm1::Caption;
  b.FontFace = TForm1::FontName;
  return b;
}

std::unique_ptr<TClockSource> ClockOf(const TOptions& o, const TReplay* replay, TReplayInput& replayInput) {
  if (replay) return std::make_unique<TReplayClock>(*replay, replayInput);
  if (o.Headless) return std::make_unique<TSimulatedClock>();
  return std::make_unique<TLiveClock>();
}

int Run(const TOptions& o, const TReplay* replay, std::uint32_t seed) {
  // A run must not end in a fault it could have named at its start.
  CheckOutputs(o);
  TDevices devices(BackendOf(o, replay != nullptr));
  TReplayInput replayInput;
  TRecordedInput input(replay ? &replayInput : devices.LiveInput());
  TTraceFile traceFile(o.Trace);
  TTraceWriter trace(traceFile.Get(), o.TraceSprites);
  trace.FlushEachFrame = !o.Headless;  // whoever watches a live window's trace sees each frame as it ends
  std::unique_ptr<TReplayRecorder> recorder;
  if (!o.Record.empty()) recorder = std::make_unique<TReplayRecorder>(seed);

  TForm1 form(TFormDevices{devices.Display.get(), &input, devices.Sound.get()});
  const auto clock = ClockOf(o, replay, replayInput);
  TWindowKeys keys;
  keys.KeyDown = [&](int key) { form.FormKeyDown(key); };
  if (auto* live = dynamic_cast<TLiveClock*>(clock.get())) {
    // Around the game, not in it: its clock stands still while paused, as
    // while the window is made anew, so that it neither sees nor records
    // that time.
    keys.TogglePause = [&devices, live] {
      const bool pause = !devices.Paused();
      if (pause) live->Hold();
      else live->Release();
      devices.SetPaused(pause);
    };
    keys.ToggleFullscreen = [&devices, live] {
      live->Hold();
      devices.ToggleFullscreen();
      live->Release();
    };
  }
  TGameLoop loop(form, *clock, [&] { return devices.PumpEvents(keys); });
  loop.Start(seed);

  std::uint64_t frame = 0;
  form.OnGameFrame = [&] {
    trace.WriteFrame(form, ++frame, devices.Sound->TakeStarted());
    if (o.Frames && frame >= *o.Frames) loop.Stop();
  };
  // Replays always draw, so ticks the display could not take stay out of them.
  if (recorder) form.OnTick = [&](int lag, bool drawable) { if (drawable) recorder->Add(lag, input.Last()); };
  loop.Run();

  int status = 0;
  std::string error;
  if (!o.Screenshot.empty() && !devices.Display->SaveLastFlip(o.Screenshot, error)) {
    std::fprintf(stderr, "zephra: %s: %s\n", o.Screenshot.c_str(), error.c_str());
    status = 1;
  }
  if (recorder) recorder->Save(o.Record);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  PrepareStandardStreams();
  TOptions options;
  TReplay replay;
  try {
    options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!options.Replay.empty()) replay = ReadReplay(options.Replay);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zephra: %s\n", e.what());
    return 2;
  }
  if (options.Help) {
    std::fputs(UsageText, stdout);
    return 0;
  }
  if (options.Version) {
    std::puts(VersionText);
    return 0;
  }
  const std::uint32_t seed = options.Seed ? *options.Seed : replay.Seed ? *replay.Seed : ClockSeed();
  if (options.PrintStage) {
    RandomGenerator.SetSeed(seed);
    for (const std::string& line : BuildStage()) std::puts(line.c_str());
    return 0;
  }
  int status = 1;
  try {
    if (!options.ExportAssets.empty()) status = ExportAll(options.ExportAssets);
    else status = Run(options, options.Replay.empty() ? nullptr : &replay, seed);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zephra: %s\n", e.what());
    status = 1;
  }
  IMG_Quit();
  SDL_Quit();
  return status;
}
