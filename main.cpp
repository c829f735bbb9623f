// Zephra: program entry. Started bare, it opens the game's window and
// plays. The options (see --help) drive replays, traces and tests.
#include <SDL.h>
#include <SDL_image.h>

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
#include "devices/SdlBackend.h"
#include "devices/TouchSteer.h"
#include "player/U_Player.h"
#include "shell/GameLoop.h"
#include "shell/UnitForm.h"
#include "sprites/GameContext.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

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
#ifdef __EMSCRIPTEN__
  return std::make_unique<TFrameClock>();
#else
  return std::make_unique<TLiveClock>();
#endif
}

// One run of the game: the devices, the input, trace and record around the
// form, and the loop that drives it. It keeps its own copies of the options
// and the replay, so that a browser can drive it after main has returned.
class TSession {
 public:
  TSession(const TOptions& options, const TReplay* replayed, std::uint32_t seed)
      : o(Checked(options)),
        replay(replayed ? std::optional<TReplay>(*replayed) : std::nullopt),
        devices(BackendOf(o, replay.has_value())),
        touchInput(devices.LiveInput(), steer, [this] { return ShipPlace(); }),
        input(replay ? &replayInput : LiveSource()),
        traceFile(o.Trace),
        trace(traceFile.Get(), o.TraceSprites),
        recorder(o.Record.empty() ? nullptr : std::make_unique<TReplayRecorder>(seed)),
        form(TFormDevices{devices.Display.get(), &input, devices.Sound.get()}),
        clock(ClockOf(o, replay ? &*replay : nullptr, replayInput)),
        loop(form, *clock, [this] { return devices.PumpEvents(keys); }) {
    trace.FlushEachFrame = !o.Headless;  // whoever watches a live window's trace sees each frame as it ends
    keys.KeyDown = [this](int key) { form.FormKeyDown(key); };
#ifdef __EMSCRIPTEN__
    if (auto* frames = dynamic_cast<TFrameClock*>(clock.get())) SetUpBrowser(*frames);
#endif
    if (auto* live = dynamic_cast<TLiveClock*>(clock.get())) {
      // Around the game, not in it: its clock stands still while paused, as
      // while the window is made anew, so that it neither sees nor records
      // that time.
      keys.TogglePause = [this, live] {
        const bool pause = !devices.Paused();
        if (pause) live->Hold();
        else live->Release();
        devices.SetPaused(pause);
      };
      keys.ToggleFullscreen = [this, live] {
        live->Hold();
        devices.ToggleFullscreen();
        live->Release();
      };
    }
    loop.Start(seed);
    form.OnGameFrame = [this] {
      trace.WriteFrame(form, ++frame, devices.Sound->TakeStarted());
      if (o.Frames && frame >= *o.Frames) loop.Stop();
    };
    // Replays always draw, so ticks the display could not take stay out of them.
    if (recorder) form.OnTick = [this](int lag, bool drawable) { if (drawable) recorder->Add(lag, input.Last()); };
  }

  void Run() { loop.Run(); }

#ifdef __EMSCRIPTEN__
  // The page's own pause (its button, the tab hidden or left), beside P.
  void SetPaused(bool on) {
    if (pauseBrowser) pauseBrowser(on);
  }
  // A button of the page held or let go: 1 fire, 2 repair.
  void Press(int button, bool down) {
    if (button == 1 || button == 2) steer.SetButton(button == 1 ? isButton1 : isButton2, down && !devices.Paused());
  }
#endif

  // What one animation frame of a browser runs: the wall clock's one reading,
  // or for a replay the ticks up to its next game frame, so that it is seen
  // at the game's pace. False once the game is over.
  bool BrowserFrame() {
    if (!replay) return loop.Pass();
    const std::uint64_t before = frame;
    while (frame == before)
      if (!loop.Pass()) return false;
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

  // Touch steering is for the page, where the canvas is the picture.
  TInputSource* LiveSource() {
#ifdef __EMSCRIPTEN__
    return &touchInput;
#else
    return devices.LiveInput();
#endif
  }

  // Where the ship stands while there is one to steer.
  std::optional<TShipPlace> ShipPlace() const {
    if (GameState != gsPlay || !form.Player) return std::nullopt;
    return TShipPlace{form.Player->X, form.Player->Y};
  }

#ifdef __EMSCRIPTEN__
  // The browser's frame clock is held while paused, as the live clock is,
  // so that the game neither sees nor catches up on that time. Escape
  // belongs to the browser (it leaves full screen): it never ends the game.
  // This is the page's alone until the loop owns pause for every clock.
  void SetUpBrowser(TFrameClock& frames) {
    keys.KeyDown = nullptr;
    pauseBrowser = [this, &frames](bool on) {
      if (on == devices.Paused()) return;
      if (on) frames.Hold();
      else frames.Release();
      steer.Reset();  // nothing a finger did while paused moves the ship after
      devices.SetPaused(on);
      EM_ASM({ if (Module.onPauseChange) Module.onPauseChange($0); }, on ? 1 : 0);
    };
    keys.TogglePause = [this] { pauseBrowser(!devices.Paused()); };
    // Fingers in game pixels: the canvas shows the picture and nothing else.
    keys.Finger = [this](const TFingerEvent& f) {
      if (devices.Paused()) return;
      const double x = f.X * SurfaceWidth, y = f.Y * SurfaceHeight;
      if (f.Kind == TFingerEvent::Down) steer.Down(f.Id, x, y);
      else if (f.Kind == TFingerEvent::Move) steer.Move(f.Id, x, y);
      else steer.Up(f.Id);
    };
  }
  std::function<void(bool)> pauseBrowser;
#endif

  TOptions o;
  std::optional<TReplay> replay;
  TDevices devices;
  TReplayInput replayInput;
  TTouchSteer steer;
  TTouchInput touchInput;
  TRecordedInput input;
  TTraceFile traceFile;
  TTraceWriter trace;
  std::unique_ptr<TReplayRecorder> recorder;
  TForm1 form;
  std::unique_ptr<TClockSource> clock;
  TWindowKeys keys;
  TGameLoop loop;
  std::uint64_t frame = 0;
};

int Run(const TOptions& o, const TReplay* replay, std::uint32_t seed) {
  TSession session(o, replay, seed);
  session.Run();
  return session.Finish();
}

#ifdef __EMSCRIPTEN__
// The page's game, for the page's buttons; none once it is over.
TSession* pageSession = nullptr;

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
  pageSession = nullptr;
  delete session;
  IMG_Quit();
  SDL_Quit();
  emscripten_force_exit(status);
}
#endif

}  // namespace

#ifdef __EMSCRIPTEN__
// What the page asks of its game (index.html): pause from its button or
// when the tab is hidden or left, and the buttons beside the picture.
extern "C" {
EMSCRIPTEN_KEEPALIVE void zephra_set_paused(int on) {
  if (pageSession) pageSession->SetPaused(on != 0);
}
EMSCRIPTEN_KEEPALIVE void zephra_press(int button, int down) {
  if (pageSession) pageSession->Press(button, down != 0);
}
}
#endif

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
    const TReplay* replayed = options.Replay.empty() ? nullptr : &replay;
#ifdef __EMSCRIPTEN__
    // A window in a browser is driven by its animation frames: main returns
    // and the session lives on until the game is over.
    if (options.ExportAssets.empty() && !options.Headless) {
      pageSession = new TSession(options, replayed, seed);
      emscripten_set_main_loop_arg(BrowserFrame, pageSession, 0, 0);
      return 0;
    }
#endif
    if (!options.ExportAssets.empty()) status = ExportAll(options.ExportAssets);
    else status = Run(options, replayed, seed);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zephra: %s\n", e.what());
    status = 1;
  }
  IMG_Quit();
  SDL_Quit();
  return status;
}
