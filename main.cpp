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
#include "devices/Platform.h"
#include "devices/Random.h"
#include "devices/SdlBackend.h"
#include "shell/UnitForm.h"

namespace {

// Keeps the last states the game polled, so that a recorded tick carries
// what the game saw.
class TRecordedInput : public TInputSource {
 public:
  explicit TRecordedInput(TInputSource* inner) : inner(inner) {}
  TDXInputStates Poll() override { return last = inner ? inner->Poll() : TDXInputStates(); }
  TDXInputStates Last() const { return last; }

 private:
  TInputSource* inner;
  TDXInputStates last;
};

std::uint32_t ClockSeed() {
  return static_cast<std::uint32_t>(std::time(nullptr)) ^ static_cast<std::uint32_t>(SDL_GetPerformanceCounter());
}

struct TraceFile {
  std::FILE* f = nullptr;
  bool own = false;
  ~TraceFile() {
    if (own && f) std::fclose(f);
  }
};

int Run(const TOptions& o, const TReplay* replay, std::uint32_t seed) {
  // A run must not end in a fault it could have named at its start.
  if (o.ExportAssets.empty()) CheckOutputs(o);
  if (o.Headless || !o.ExportAssets.empty()) StartSdlCore();
  else StartSdlVideo();
  IMG_Init(IMG_INIT_PNG);

  if (!o.ExportAssets.empty()) {
    TDXImageList list1, list2;
    TDXWaveList waves;
    LoadImageList1(list1);
    LoadImageList2(list2);
    LoadWaveList1(waves);
    ExportAssets(o.ExportAssets, list1, list2, waves);
    return 0;
  }

  TFontLibrary fonts;
  fonts.FileOf(TForm1::FontName);  // no font, no game: say so before anything opens

  std::unique_ptr<TDXDraw> display;
  TSdlDisplay* window = nullptr;
  if (o.Headless) {
    display = std::make_unique<TDXDraw>(fonts);
  } else {
    auto w = std::make_unique<TSdlDisplay>(fonts, TForm1::Caption, TWindowOptions{o.Scale, o.Fullscreen, TForm1::FontName});
    w->AlwaysDraw = replay != nullptr;  // a replay draws even while minimised
    window = w.get();
    display = std::move(w);
  }
  display->KeepLastFlip(!o.Screenshot.empty());

  std::unique_ptr<TDXSound> sound;
  if (o.Headless) {
    sound = std::make_unique<TDXSound>();
    sound->Initialized = true;  // counts as open; only notes what starts
  } else if (o.Mute) {
    sound = std::make_unique<TDXSound>();
  } else {
    sound = std::make_unique<TSdlSound>();
  }

  std::unique_ptr<TSdlInput> liveInput;
  TReplayInput replayInput;
  TInputSource* source = nullptr;
  if (replay) source = &replayInput;
  else if (window) source = (liveInput = std::make_unique<TSdlInput>(*window)).get();
  TRecordedInput input(source);

  TraceFile trace;
  if (!o.Trace.empty()) {
    if (o.Trace == "-") {
      trace.f = stdout;
    } else {
      trace.f = std::fopen(o.Trace.c_str(), "wb");
      if (!trace.f) throw std::runtime_error(o.Trace + ": cannot be written");
      trace.own = true;
    }
  }
  TTraceWriter traceWriter(trace.f, o.TraceSprites);
  std::unique_ptr<TReplayRecorder> recorder;
  if (!o.Record.empty()) recorder = std::make_unique<TReplayRecorder>(seed);

  TForm1 form(TFormDevices{display.get(), &input, sound.get()});
  Form1 = &form;

  const bool simulatedClock = replay || o.Headless;
  std::uint64_t now = simulatedClock ? 0 : SdlTicks();
  form.FormCreate(seed, now);

  std::uint64_t frame = 0;
  bool stop = false;
  form.OnGameFrame = [&] {
    ++frame;
    const auto sounds = sound->TakeStarted();
    if (trace.f) {
      traceWriter.WriteFrame(form, frame, sounds);
      // Whoever watches a live window's trace sees each frame as it ends.
      if (window) std::fflush(trace.f);
    }
    if (o.Frames && frame >= *o.Frames) stop = true;
  };
  form.DXTimer1.OnTimer = [&](int lag) {
    // A tick that the display cannot take changes nothing but the clock.
    // Replays always draw, so such ticks are left out of the record.
    const bool drawable = form.DXDraw1->CanDraw();
    form.DXTimer1Timer(lag);
    if (recorder && drawable) recorder->Add(lag, input.Last());
  };
  TWindowKeys keys;
  keys.KeyDown = [&](int key) { form.FormKeyDown(key); };
  auto running = [&] { return !stop && !form.Terminated && (!window || PumpSdlEvents(*window, liveInput.get(), keys)); };

  if (replay) {
    for (const TReplayRun& run : replay->Runs) {
      replayInput.Current = run.States;
      for (std::uint64_t i = 0; i < run.Count && running(); ++i) {
        now += static_cast<std::uint64_t>(run.Lag);
        form.DXTimer1.Idle(now);
      }
      if (!running()) break;
    }
  } else if (o.Headless) {
    while (running()) form.DXTimer1.Idle(now += 16);
  } else {
    while (running()) {
      now = SdlTicks();
      // Sleep until the next millisecond is due rather than spin a core.
      if (now < form.DXTimer1.NextDue()) {
        SdlDelay(1);
        continue;
      }
      form.DXTimer1.Idle(now);
    }
  }

  if (trace.f) std::fflush(trace.f);
  int status = 0;
  if (!o.Screenshot.empty()) {
    std::string error;
    if (!display->SaveLastFlip(o.Screenshot, error)) {
      std::fprintf(stderr, "zephra: %s: %s\n", o.Screenshot.c_str(), error.c_str());
      status = 1;
    }
  }
  if (recorder) recorder->Save(o.Record);
  form.FormDestroy();
  Form1 = nullptr;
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
    status = Run(options, options.Replay.empty() ? nullptr : &replay, seed);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zephra: %s\n", e.what());
    status = 1;
  }
  IMG_Quit();
  SDL_Quit();
  return status;
}
