// Zephra: program entry. Started bare, it opens the game's window and
// plays. The options (see --help) drive replays, traces and tests.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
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
#include "shell/Controls.h"
#include "shell/GameLoop.h"
#include "shell/UnitForm.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace {

std::uint32_t ClockSeed() {
  return static_cast<std::uint32_t>(std::time(nullptr)) ^
         static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

int ExportAll(const std::string& dir) {
  TLibraries libraries;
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
  b.Window = {o.Scale, o.Fullscreen};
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
#ifdef __EMSCRIPTEN__
  return std::make_unique<TFrameClock>();
#else
  return std::make_unique<TLiveClock>();
#endif
}

// One run of the game: the devices, the input, trace and record around the
// form, the controls around the game, and the loop that drives it. It keeps
// its own copies of the options and the replay, so that a browser can drive
// it after main has returned.
class TSession {
 public:
  TSession(const TOptions& options, const TReplay* replayed, std::uint32_t seed)
      : o(Checked(options)),
        replay(replayed ? std::optional<TReplay>(*replayed) : std::nullopt),
        devices(BackendOf(o, replay.has_value())),
        input(replay ? &replayInput : devices.Input.get()),
        traceFile(o.Trace),
        trace(traceFile.Get(), o.TraceSprites),
        recorder(o.Record.empty() ? nullptr : std::make_unique<TReplayRecorder>(seed)),
        form(TFormDevices{devices.Display.get(), &input, devices.Sound.get()}),
        clock(ClockOf(o, replay ? &*replay : nullptr, replayInput)),
        controls(form, *clock, devices.Window(), *devices.Sound, TForm1::FontName),
        loop(form, *clock, devices.Events.get(), &controls) {
    trace.FlushEachFrame = !o.Headless;  // whoever watches a live window's trace sees each frame as it ends
    loop.Start(seed);
    form.OnGameFrame = [this] {
      trace.WriteFrame(form, ++frame, devices.Sound->TakeStarted());
      if (o.Frames && frame >= *o.Frames) loop.Stop();
    };
    // Replays always draw, so ticks the display could not take stay out of them.
    if (recorder) form.OnTick = [this](int lag, bool drawable) { if (drawable) recorder->Add(lag, input.Last()); };
  }

  void Run() { loop.Run(); }

  // What one animation frame of a browser runs: the wall clock's one reading,
  // or for a replay the ticks up to its next game frame, so that it is seen
  // at the game's pace. False once the game is over.
  bool BrowserFrame() {
    const std::uint64_t before = frame;
    do {
      if (!loop.Pass()) return false;
    } while (replay && frame == before && !loop.Paused());
    return true;
  }

  // The screenshot and the record, once the loop has ended.
  int Finish() {
    int status = 0;
    std::string error;
    if (!o.Screenshot.empty() && !devices.Display->SaveLastFlip(o.Screenshot, error)) {
      std::fprintf(stderr, "zephra: %s: %s\n", o.Screenshot.c_str(), error.c_str());
      status = 1;
    }
    if (recorder) recorder->Save(o.Record);
    return status;
  }

 private:
  // A run must not end in a fault it could have named at its start.
  static const TOptions& Checked(const TOptions& options) {
    CheckOutputs(options);
    return options;
  }

  TOptions o;
  std::optional<TReplay> replay;
  TDevices devices;
  TReplayInput replayInput;
  TRecordedInput input;
  TTraceFile traceFile;
  TTraceWriter trace;
  std::unique_ptr<TReplayRecorder> recorder;
  TForm1 form;
  std::unique_ptr<TClockSource> clock;
  TControls controls;
  TGameLoop loop;
  std::uint64_t frame = 0;
};

int Run(const TOptions& o, const TReplay* replay, std::uint32_t seed) {
  TSession session(o, replay, seed);
  session.Run();
  return session.Finish();
}

#ifdef __EMSCRIPTEN__
// Called by the browser once an animation frame, until the game is over;
// then the page learns the exit status.
void BrowserFrame(void* arg) {
  auto* session = static_cast<TSession*>(arg);
  int status = 1;
  try {
    if (session->BrowserFrame()) return;
    status = session->Finish();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zephra: %s\n", e.what());
  }
  emscripten_cancel_main_loop();
  delete session;
  emscripten_force_exit(status);
}
#endif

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
  if (!options.Headless && options.ExportAssets.empty() && !DisplayExpected()) {
    std::fputs("zephra: no display to open a window on; --headless runs without one\n", stderr);
    return 2;
  }
  int status = 1;
  try {
    const TReplay* replayed = options.Replay.empty() ? nullptr : &replay;
#ifdef __EMSCRIPTEN__
    // A window in a browser is driven by its animation frames: main returns
    // and the session lives on until the game is over.
    if (options.ExportAssets.empty() && !options.Headless) {
      emscripten_set_main_loop_arg(BrowserFrame, new TSession(options, replayed, seed), 0, 0);
      return 0;
    }
#endif
    if (!options.ExportAssets.empty()) status = ExportAll(options.ExportAssets);
    else status = Run(options, replayed, seed);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zephra: %s\n", e.what());
    status = 1;
  }
  return status;
}
