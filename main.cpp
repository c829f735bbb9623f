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
#include "automation/KeptGames.h"
#include "automation/Options.h"
#include "automation/Replay.h"
#include "automation/ReplayPace.h"
#include "automation/ReplayWriter.h"
#include "automation/ScoreTable.h"
#include "automation/Trace.h"
#include "devices/input/AutoFire.h"
#include "devices/Backend.h"
#include "devices/Clock.h"
#include "devices/Platform.h"
#include "devices/Random.h"
#include "devices/Settings.h"
#include "devices/events/ProgramEntry.h"
#include "shell/Controls.h"
#include "devices/input/TouchSteer.h"
#include "player/U_Player.h"
#include "shell/GameLoop.h"
#include "shell/Practice.h"
#include "shell/PracticeMenu.h"
#include "shell/Signs.h"
#include "shell/UnitForm.h"
#include "sprites/GameContext.h"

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

TBackendOptions BackendOf(const TOptions& o, bool replaying, const TSettings& settings) {
  TBackendOptions b;
  b.Keys = settings;
  b.Headless = o.Headless;
  b.Mute = o.Mute;
  b.Window = {o.Scale, o.Fullscreen, o.Rotate.value_or(settings.Rotation)};
  b.AlwaysDraw = replaying;  // a replay draws even while minimised
  b.KeepLastFlip = !o.Screenshot.empty();
  b.LiveInput = !replaying;
  b.Caption = TForm1::Caption;
  b.FontFace = TForm1::FontName;
  return b;
}

// --sync-refresh: a step a refresh, where the screen's rate is near the
// game's 62.5 Hz. A screen that does not say its rate (a virtual one) is
// taken for 60 Hz where the program paces itself, but not where presenting
// waits for refreshes that might come at 144 Hz.
std::unique_ptr<TClockSource> RefreshClockOf(const TDevices& devices) {
#ifdef __EMSCRIPTEN__
  (void)devices;
  std::fputs("zephra: --sync-refresh: not in a browser; pacing by the clock\n", stderr);
  return nullptr;
#else
  const TWindow& window = devices.Window();
  const bool waits = window.PresentWaitsForRefresh();
  double hz = window.RefreshRate();
  if (hz <= 0 && !waits) hz = 60;
  if (hz >= 55 && hz <= 70) return std::make_unique<TRefreshClock>(*devices.Display, waits, hz);
  if (hz <= 0)
    std::fputs("zephra: --sync-refresh: the screen does not say how often it refreshes; pacing by the clock\n", stderr);
  else
    std::fprintf(stderr, "zephra: --sync-refresh: the screen refreshes at %g Hz, too far from the game's 62.5; pacing by the clock\n", hz);
  return nullptr;
#endif
}

std::unique_ptr<TClockSource> ClockOf(const TOptions& o, const TReplay* replay, TReplayInput& replayInput,
                                      const TDevices& devices) {
  if (replay) {
    auto ticks = std::make_unique<TReplayClock>(*replay, replayInput);
#ifndef __EMSCRIPTEN__
    // Watched in a window, at the pace it was played.
    if (!o.Headless) return std::make_unique<TPacedClock>(std::move(ticks));
#endif
    return ticks;
  }
  if (o.Headless) return std::make_unique<TSimulatedClock>();
  if (o.SyncRefresh)
    if (auto clock = RefreshClockOf(devices)) return clock;
#ifdef __EMSCRIPTEN__
  return std::make_unique<TFrameClock>();
#else
  return std::make_unique<TLiveClock>();
#endif
}

// Where each game of a practice run starts, and with what volley.
struct TPractice {
  TPracticePoint Point;
  int Level = 1;
};

// The practice the options or the replay ask for, checked against the
// stage that the seed builds; none for a straight game. Throws TUsageError
// for a point the stage does not have.
std::optional<TPractice> PracticeOf(const TOptions& o, const TReplay& replay, std::uint32_t seed) {
  std::string name = o.Practice;
  int shots = o.Power.value_or(0);
  std::string what = "--practice";
  if (replay.Practice) {
    name = replay.Practice->Point;
    shots = replay.Practice->Shots;
    what = o.Replay + ": practice";
  }
  if (name.empty() && shots) name = "start";
  if (name.empty()) return std::nullopt;
  RandomGenerator.SetSeed(seed);
  const auto points = FindPracticePoints(BuildStage());
  const TPracticePoint* point = FindPracticePoint(points, name);
  if (!point) {
    std::string names;
    for (const auto& p : points) names += (names.empty() ? "" : ", ") + p.Name;
    throw TUsageError(what + ": the stage has no point '" + name + "' (it has " + names + ")");
  }
  return TPractice{*point, shots ? VolleyLevel(shots) : point->DefaultLevel()};
}

int PrintPractice(std::uint32_t seed) {
  RandomGenerator.SetSeed(seed);
  const auto points = FindPracticePoints(BuildStage());
  for (std::size_t n = 0; n < points.size(); ++n) {
    const TPracticePoint& p = points[n];
    std::string meets;
    for (const auto& m : p.Meets) meets += (meets.empty() ? "" : ", ") + m;
    std::printf("%zu %s: line %d, after %lld frames; meets %s; volley of %d\n", n + 1, p.Name.c_str(), p.Line,
                static_cast<long long>(p.Frames), meets.c_str(), VolleyShots(p.DefaultLevel()));
  }
  return 0;
}

// One run of the game: the devices, the input, trace and record around the
// form, the controls around the game, and the loop that drives it. It keeps
// its own copies of the options and the replay, so that a browser can drive
// it after main has returned.
class TSession {
 public:
  TSession(const TOptions& options, const TReplay* replayed, std::uint32_t seed,
           const std::optional<TPractice>& practiced, const TSettings& settings)
      : o(Checked(options)),
        practice(practiced),
        replay(replayed ? std::optional<TReplay>(*replayed) : std::nullopt),
        devices(BackendOf(o, replay.has_value(), settings)),
        touchInput(devices.Input.get(), steer, [this] { return ShipPlace(); }),
        autoFire(LiveSource(), settings.AutoFire),
        input(replay ? static_cast<TInputSource*>(&replayInput) : &autoFire),
        traceFile(o.Trace),
        trace(traceFile.Get(), o.TraceSprites),
        recorder(o.Record.empty() ? nullptr : std::make_unique<TReplayWriter>(o.Record, RecordHead(seed), false)),
        form(TFormDevices{devices.Display.get(), &input, devices.Sound.get()}),
        clock(ClockOf(o, replay ? &*replay : nullptr, replayInput, devices)),
        controls(form, *clock, devices.Window(), *devices.Sound, TForm1::FontName),
        loop(form, *clock, devices.Events.get(), &controls) {
    trace.FlushEachFrame = !o.Headless;  // whoever watches a live window's trace sees each frame as it ends
    loop.Idle = [this] { Idle(); };
#ifdef __EMSCRIPTEN__
    if (dynamic_cast<TFrameClock*>(clock.get())) SetUpBrowser();
#endif
    if (!o.Headless)
      for (const TDXImageList* list : {&form.DXImageList1, &form.DXImageList2})
        for (int i = 0; i < list->Items.Count(); ++i) list->Items[i].Picture().Prepare();
    loop.Start(seed);
    if (replay && replay->Start) frame = ResumeRun(form, *replay->Start);
    // A game played at the window pauses when the window goes behind another.
    controls.FocusPause = settings.FocusPause && !replay && !o.Headless;
    if (MenuOffered()) {
      const auto points = FindPracticePoints(form.Fscene);
      std::size_t at = 0;
      while (practice && at < points.size() && points[at].Name != practice->Point.Name) ++at;
      menu = std::make_unique<TPracticeMenu>(points, practice ? at : 0, practice ? practice->Level : 1,
                                             &devices.Window(), TForm1::FontName);
    }
    if (!o.Headless) {
      // Over the window: whether the ship's repair is still there, and, for
      // the player at the window, which keys are which.
      repairSign = std::make_unique<TRepairSign>(form, replay ? TSettings{} : settings, devices.Window(),
                                                 TForm1::FontName);
      if (!replay) keyHints = std::make_unique<TKeyHints>(settings, devices.Window(), TForm1::FontName);
    }
#ifndef __EMSCRIPTEN__
    // Every game played live is kept, with its score among the best.
    if (!replay && !o.Headless) keeper = std::make_unique<TGameKeeper>(form, PlayerDataFolder(), seed, VersionText);
#endif
    form.OnGameFrame = [this] {
      trace.WriteFrame(form, ++frame, devices.Sound->TakeStarted());
      if (keeper) keeper->GameFrame(frame);
      if (auto* paced = dynamic_cast<TPacedClock*>(clock.get())) paced->FrameEnded();
      if (menu) menu->GameFrame(input.Last());
      if (o.Frames && frame >= *o.Frames) loop.Stop();
    };
    // Every game of a practice run starts at its point, or at the one chosen
    // on the title, and its recordings say so.
    if (practice || menu) form.OnGameStart = [this] { StartChosen(); };
    // Replays always draw, so ticks the display could not take stay out of them.
    form.OnTick = [this](int lag, bool drawable) {
      if (!drawable) return;
      if (recorder) recorder->Add(lag, input.Last());
      if (keeper) keeper->Tick(lag, input.Last());
    };
  }

  void Run() { loop.Run(); }

#ifdef __EMSCRIPTEN__
  // The page's own pause (its button, the tab hidden or left), beside P.
  void SetPaused(bool on) { controls.SetPaused(on); }
  // A button of the page held or let go: 1 fire, 2 repair.
  void Press(int button, bool down) {
    if (button == 1 || button == 2) steer.SetButton(button == 1 ? isButton1 : isButton2, down && !controls.Paused());
  }
#endif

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
    if (keeper) keeper->Finish();
    if (recorder) recorder->Close();
    return status;
  }

 private:
  // A run must not end in a fault it could have named at its start.
  static const TOptions& Checked(const TOptions& options) {
    CheckOutputs(options);
    return options;
  }

  // A recording says what made it, and where a replayed kept game started.
  TReplay RecordHead(std::uint32_t seed) const {
    TReplay head;
    head.Program = VersionText;
    head.Seed = seed;
    if (replay) head.Start = replay->Start;
    head.Practice = PracticeLine(practice);
    head.PracticeMenu = MenuOffered();
    return head;
  }

  static std::optional<TReplayPractice> PracticeLine(const std::optional<TPractice>& p) {
    if (!p) return std::nullopt;
    return TReplayPractice{p->Point.Name, VolleyShots(p->Level)};
  }

  // The title offers the practice choice to a player at the window, and in
  // a replay of such a run; a run's recording starts before any choice is
  // made, so it says the menu was there and its replay makes the choices
  // again from the directions polled on the title. A kept game's file
  // starts with its game, whose choice it carries as its practice line.
  bool MenuOffered() const { return replay ? replay->PracticeMenu : !o.Headless; }

  // A game has just started: it goes to the point chosen, if any.
  void StartChosen() {
    std::optional<TPractice> chosen = practice;
    if (menu) {
      chosen.reset();
      if (!menu->Straight()) chosen = TPractice{menu->Point(), menu->Level()};
    }
    if (keeper) keeper->Practice = PracticeLine(chosen);
    if (chosen) StartPractice(form, chosen->Point, chosen->Level);
  }

  // While the loop waits, what the recordings gathered is written when due.
  void Idle() {
    if (recorder) recorder->Idle();
    if (keeper) keeper->Idle();
  }

  // Touch steering is for the page, where the canvas is the picture.
  TInputSource* LiveSource() {
#ifdef __EMSCRIPTEN__
    return &touchInput;
#else
    return devices.Input.get();
#endif
  }

  // Where the ship stands while there is one to steer.
  std::optional<TShipPlace> ShipPlace() const {
    if (GameState != gsPlay || !form.Player) return std::nullopt;
    return TShipPlace{form.Player->X, form.Player->Y};
  }

#ifdef __EMSCRIPTEN__
  // Escape belongs to the browser (it leaves full screen): it never ends the
  // page's game. The page learns of each pause, and fingers steer the ship.
  void SetUpBrowser() {
    controls.EscapeEnds = false;
    controls.OnPauseChange = [this](bool on) {
      steer.Reset();  // nothing a finger did while paused moves the ship after
      EM_ASM({ if (Module.onPauseChange) Module.onPauseChange($0); }, on ? 1 : 0);
    };
    // Fingers in game pixels: the canvas shows the picture and nothing else.
    controls.OnFinger = [this](const TFingerEvent& f) {
      const double x = f.X * SurfaceWidth, y = f.Y * SurfaceHeight;
      if (f.Kind == TFingerEvent::Down) steer.Down(f.Id, x, y);
      else if (f.Kind == TFingerEvent::Move) steer.Move(f.Id, x, y);
      else steer.Up(f.Id);
    };
  }
#endif

  TOptions o;
  std::optional<TPractice> practice;
  std::optional<TReplay> replay;
  TDevices devices;
  TTouchSteer steer;
  TTouchInput touchInput;
  TAutoFireInput autoFire;  // before the recorder: a replay keeps what the game was given
  TReplayInput replayInput;
  TRecordedInput input;
  TTraceFile traceFile;
  TTraceWriter trace;
  std::unique_ptr<TReplayWriter> recorder;
  TForm1 form;
  std::unique_ptr<TGameKeeper> keeper;
  std::unique_ptr<TClockSource> clock;
  TControls controls;
  TGameLoop loop;
  std::unique_ptr<TPracticeMenu> menu;
  std::unique_ptr<TRepairSign> repairSign;
  std::unique_ptr<TKeyHints> keyHints;
  std::uint64_t frame = 0;
};

// zephra --scores, --replays: what is kept for the player.
int ShowKept(const TOptions& o) {
  const std::string folder = PlayerDataFolder();
  if (folder.empty()) {
    std::fprintf(stderr, "zephra: the system names no folder for the player's data\n");
    return 1;
  }
  if (o.Scores) {
    const std::string path = ScoreTablePath(folder);
    const TScoreTable table = LoadScoreTable(path);
    if (table.Entries.empty()) std::printf("No best scores yet (%s): every game played enters them.\n", path.c_str());
    else std::printf("Best scores (%s):\n%s", path.c_str(), ShowScoreTable(table).c_str());
  }
  if (o.Replays) {
    const auto files = ListKeptReplays(folder);
    if (files.empty())
      std::fprintf(stderr, "zephra: no replays kept yet in %s\n", KeptReplaysFolder(folder).c_str());
    for (const std::string& f : files) std::puts(f.c_str());
  }
  return 0;
}

int Run(const TOptions& o, const TReplay* replay, std::uint32_t seed, const std::optional<TPractice>& practice,
        const TSettings& settings) {
  TSession session(o, replay, seed, practice, settings);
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
  if (options.Scores || options.Replays) return ShowKept(options);
  if (replay.CutShort)
    std::fprintf(stderr, "zephra: %s: the recording was cut short; its last, unfinished line is left out\n",
                 options.Replay.c_str());
  const std::uint32_t seed = options.Seed ? *options.Seed : replay.Seed ? *replay.Seed : ClockSeed();
  if (options.PrintStage) {
    RandomGenerator.SetSeed(seed);
    for (const std::string& line : BuildStage()) std::puts(line.c_str());
    return 0;
  }
  if (options.PrintPractice) return PrintPractice(seed);
  std::optional<TPractice> practice;
  try {
    practice = PracticeOf(options, replay, seed);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zephra: %s\n", e.what());
    return 2;
  }
  if (!options.Headless && options.ExportAssets.empty() && !DisplayExpected()) {
    std::fputs("zephra: no display to open a window on; --headless runs without one\n", stderr);
    return 2;
  }
  // The player's keys, auto-fire and the picture's turn, for a window (a
  // replay watched there takes the keys around the game and the turn).
  const TSettings settings = options.Headless || !options.ExportAssets.empty()
                                 ? DefaultSettings()
                                 : LoadSettings(SettingsPath(), stderr);
  int status = 1;
  try {
    const TReplay* replayed = options.Replay.empty() ? nullptr : &replay;
#ifdef __EMSCRIPTEN__
    // A window in a browser is driven by its animation frames: main returns
    // and the session lives on until the game is over.
    if (options.ExportAssets.empty() && !options.Headless) {
      pageSession = new TSession(options, replayed, seed, practice, settings);
      emscripten_set_main_loop_arg(BrowserFrame, pageSession, 0, 0);
      return 0;
    }
#endif
    if (!options.ExportAssets.empty()) status = ExportAll(options.ExportAssets);
    else status = Run(options, replayed, seed, practice, settings);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zephra: %s\n", e.what());
    status = 1;
  }
  return status;
}
