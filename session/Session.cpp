#include "session/Session.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

#include "devices/Clock.h"
#include "devices/Platform.h"
#include "devices/Random.h"
#include "player/U_Player.h"
#include "records/CutGames.h"
#include "records/KeptGames.h"
#include "replays/ReplaySeek.h"
#include "shell/GameLoop.h"
#include "shell/PracticeMenu.h"
#include "shell/Signs.h"
#include "shell/UnitForm.h"
#include "sprites/GameContext.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace {

TBackendOptions BackendOf(const TOptions& o, bool replaying, const TSettings& settings) {
  TBackendOptions b;
  b.Keys = settings;
  b.Headless = o.Headless;
  b.Mute = o.Mute;
  b.Window = {o.Scale, o.Fullscreen, o.Rotate.value_or(settings.Rotation), settings.Scaling};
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

// The clock of a run played straight: a replay's ticks as fast as they go
// (headless; a replay in a window or a page is watched, automation/
// ReplayViewer.h), the simulated one, or the wall clock for a game played
// live.
std::unique_ptr<TClockSource> ClockOf(const TOptions& o, const TReplay* replay, TReplayInput& replayInput,
                                      const TDevices& devices) {
  if (replay) return std::make_unique<TReplayClock>(*replay, replayInput);
  if (o.Headless) return std::make_unique<TSimulatedClock>();
  if (o.SyncRefresh)
    if (auto clock = RefreshClockOf(devices)) return clock;
#ifdef __EMSCRIPTEN__
  return std::make_unique<TFrameClock>();
#else
  return std::make_unique<TLiveClock>();
#endif
}

// How the games of a replay watched start: at its practice, or at what the
// title's practice menu chooses again from the recorded input.
TWatchedStarts StartsOf(const TReplay& replay, const std::optional<TPractice>& practice) {
  TWatchedStarts starts;
  if (practice) {
    starts.Point = practice->Point;
    starts.Level = practice->Level;
  }
  starts.Menu = replay.PracticeMenu;
  return starts;
}

std::optional<TReplayPractice> PracticeLine(const std::optional<TPractice>& p) {
  if (!p) return std::nullopt;
  return TReplayPractice{p->Point.Name, VolleyShots(p->Level)};
}

TWallTime& WallTime() {
#ifdef __EMSCRIPTEN__
  return UnsleptWallTime();
#else
  return SystemWallTime();
#endif
}

}  // namespace

// A run of the game on a session's devices: a game played live, or a
// replay run straight through (headless, as fast as the machine goes).
struct TRun {
  TRun(const TFormDevices& devices, std::unique_ptr<TClockSource> ticks, TEventSource* events, TControls& controls)
      : form(devices), clock(std::move(ticks)), loop(form, *clock, events, &controls) {
    controls.Attach(form, *clock);
  }
  TForm1 form;
  std::unique_ptr<TClockSource> clock;
  TGameLoop loop;
  std::unique_ptr<TGameKeeper> keeper;
  // The practice choice on the title, and the signs over the window.
  std::unique_ptr<TPracticeMenu> menu;
  std::unique_ptr<TRepairSign> repairSign;
  std::unique_ptr<TKeyHints> keyHints;
  std::uint64_t frame = 0;
  // The pictures still to decode, the next one last.
  std::vector<const TPicture*> unprepared;
};

std::uint32_t ClockSeed() {
  return static_cast<std::uint32_t>(std::time(nullptr)) ^
         static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

// The practice named (a point, the shots of the volley), checked against
// the stage that the seed builds; none for a straight game. Throws
// TUsageError, naming it as what, for a point the stage does not have.
std::optional<TPractice> PracticeOf(std::string name, int shots, const std::string& what, std::uint32_t seed) {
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

// The practice the options or the replay ask for.
std::optional<TPractice> PracticeOf(const TOptions& o, const TReplay& replay, std::uint32_t seed) {
  if (replay.Practice) return PracticeOf(replay.Practice->Point, replay.Practice->Shots, o.Replay + ": practice", seed);
  return PracticeOf(o.Practice, o.Power.value_or(0), "--practice", seed);
}

TSession::TSession(const TOptions& options, const TReplay* replayed, std::uint32_t seed,
         const std::optional<TPractice>& practiced, const TSettings& settings)
    : o(Checked(options)),
      practice(practiced),
      replay(replayed ? std::optional<TReplay>(*replayed) : std::nullopt),
      settings(settings),
      devices(BackendOf(o, replay.has_value(), settings)),
      touchInput(devices.Input.get(), steer, [this] { return ShipPlace(); }),
      autoFire(LiveSource(), settings.AutoFire),
      input(replay ? static_cast<TInputSource*>(&replayInput) : &autoFire),
      traceFile(o.Trace),
      trace(traceFile, o.TraceSprites),
      recorder(o.Record.empty() ? nullptr : std::make_unique<TReplayWriter>(o.Record, RecordHead(seed), false)),
      controls(devices.Window(), *devices.Sound, TForm1::FontName) {
  trace.FlushEachFrame = !o.Headless;  // whoever watches a live window's trace sees each frame as it ends
  // A game played at the window pauses when the window goes behind another.
  controls.FocusPause = settings.FocusPause && !replay && !o.Headless;
  if (replay && !o.Headless) {
    StartViewer(*replay, seed, practice);
    return;
  }
  // Every game played live is kept, with its score among the best, shown
  // on the title; a game a killed program left is finished first.
  if (!replay && !o.Headless) {
    records = std::make_unique<TPlayerRecords>(PlayerDataFolder(), settings.KeepGames);
    records->OnTrouble = [this](const TTrouble& t) { Tell(t); };
    board = std::make_unique<TScoreBoard>(*records, TForm1::FontName);
    FinishCutGames(*records, *devices.Display, *devices.Sound);
  }
#ifdef __EMSCRIPTEN__
  if (board) SetUpBrowser();
#endif
  StartRun(seed);
}

TSession::~TSession() {
  viewer.reset();
  run.reset();
  if (board) devices.Window().RemoveOverlay(*board);
}

void TSession::Run() {
  while (Pass()) {
  }
}

#ifdef __EMSCRIPTEN__
void TSession::Press(int button, bool down) {
  if (button == 1 || button == 2) steer.SetButton(button == 1 ? isButton1 : isButton2, down && !controls.Paused());
}
#endif

bool TSession::BrowserFrame() {
  if (!viewer && !next) return Pass();
  // However far behind, the pace starts afresh rather than hurrying.
  for (int passes = 0; passes < 100000; ++passes) {
    if (!Pass()) return false;
    if (!viewer || viewer->Waiting()) break;
  }
  return true;
}

int TSession::Finish() {
  int status = 0;
  std::string error;
  if (!o.Screenshot.empty() && !devices.Display->SaveLastFlip(o.Screenshot, error)) {
    std::fprintf(stderr, "zephra: %s: %s\n", o.Screenshot.c_str(), error.c_str());
    status = 1;
  }
  if (run && run->keeper) run->keeper->Finish();
  if (records) {
    records->Flush();
    records->Poll();
  }
  if (!trace.Close(error)) {
    std::fprintf(stderr, "zephra: %s\n", error.c_str());
    status = 1;
  }
  if (recorder) recorder->Close();
  return status;
}

bool TSession::Watch(const std::string& text, const std::string& name) {
  try {
    next = TNext{ParseReplay(text, name), name};
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zephra: %s\n", e.what());
    return false;
  }
  return true;
}

void TSession::StopWatching() {
  next.reset();
  if (viewer && board) viewer->Leave();
}

std::string TSession::LastReplay(std::string& name) const {
  if (run && run->keeper)
    if (auto text = run->keeper->GameUnderWay(name)) return *text;
  if (!lastKept) return {};
  name = lastKept->Name;
  return lastKept->Text;
}

// A run must not end in a fault it could have named at its start.
const TOptions& TSession::Checked(const TOptions& options) {
  CheckOutputs(options);
  return options;
}

// A recording says what made it, and where a replayed kept game started.
TReplay TSession::RecordHead(std::uint32_t seed) const {
  TReplay head;
  head.Program = VersionText;
  head.Seed = seed;
  if (replay) head.Start = replay->Start;
  head.Practice = PracticeLine(practice);
  head.PracticeMenu = MenuOffered();
  return head;
}


// The title offers the practice choice to a player at the window, and in
// a replay of such a run; a run's recording starts before any choice is
// made, so it says the menu was there and its replay makes the choices
// again from the directions polled on the title. A kept game's file
// starts with its game, whose choice it carries as its practice line.
bool TSession::MenuOffered() const {
  return replay ? replay->PracticeMenu : !o.Headless;
}

// One pass of what runs; false once the session is over.
bool TSession::Pass() {
  if (next) {
    TNext watch = std::move(*next);
    next.reset();
    StartWatching(std::move(watch.Replay), watch.Name);
    return true;
  }
  if (viewer) {
    if (viewer->Pass()) return true;
    const auto over = viewer->Over();
    EndViewer();
    // A session of live games goes back to a fresh one; the window
    // closed, or a session that came for the replay, ends.
    if (!board || over == TReplayViewer::TOver::Closed || over == TReplayViewer::TOver::Stopped) return false;
    StartRun(ClockSeed());
    return true;
  }
  if (!run->loop.Pass()) return false;
  if (board)
    if (auto chosen = board->TakeChoice()) {
      // Chosen on the title: a game that started in the same pass goes on.
      if (GameState == gsTitle) WatchFile(*chosen);
    }
  return true;
}

// A run played straight on the session's devices, from seed: a game
// played live, or headless a replay's.
void TSession::StartRun(std::uint32_t seed) {
  ResetGameContext();  // as the program started: no score or ship of a replay watched before
  run = std::make_unique<TRun>(TFormDevices{devices.Display.get(), &input, devices.Sound.get()},
                               ClockOf(o, replay ? &*replay : nullptr, replayInput, devices), devices.Events.get(),
                               controls);
  TRun& r = *run;
  r.loop.Idle = [this] { Idle(); };
  // In a window the pictures are decoded ahead of play, one in each pass
  // of the loop once the first frame is shown, rather than all before it:
  // the title shows at once, and the first frame of play draws no picture
  // for the first time. (Whatever a frame draws first is decoded then.)
  if (!o.Headless)
    for (const TDXImageList* list : {&r.form.DXImageList2, &r.form.DXImageList1})
      for (int i = list->Items.Count() - 1; i >= 0; --i) r.unprepared.push_back(&list->Items[i].Picture());
  r.loop.Start(seed);
  if (replay && replay->Start) r.frame = ResumeRun(r.form, *replay->Start);
  if (MenuOffered()) {
    const auto points = FindPracticePoints(r.form.Fscene);
    std::size_t at = 0;
    while (practice && at < points.size() && points[at].Name != practice->Point.Name) ++at;
    r.menu = std::make_unique<TPracticeMenu>(points, practice ? at : 0, practice ? practice->Level : 1,
                                             &devices.Window(), TForm1::FontName);
  }
  if (!o.Headless) {
    // Over the window: whether the ship's repair is still there, and, for
    // the player at the window, which keys are which.
    r.repairSign = std::make_unique<TRepairSign>(r.form, replay ? TSettings{} : settings, devices.Window(),
                                                 TForm1::FontName);
    if (!replay)
      r.keyHints = std::make_unique<TKeyHints>(settings, controls.EscapeEnds, devices.Window(), TForm1::FontName);
  }
  if (board) {
    r.keeper = std::make_unique<TGameKeeper>(r.form, *records, seed, VersionText);
    r.keeper->OnGameEnded = [this](const TKeptGame& game) {
      lastKept = game;
      board->GameEnded(game);
    };
    devices.Window().AddOverlay(*board);
    controls.SetKeyHandler(board.get());
  }
  r.form.OnGameFrame = [this, &r] {
    trace.WriteFrame(r.form, ++r.frame, devices.Sound->TakeStarted());
    if (r.keeper) r.keeper->GameFrame(r.frame);
    if (r.menu) r.menu->GameFrame(input.Last());
    if ((o.Frames && r.frame >= *o.Frames) || OutputFailed()) r.loop.Stop();
  };
  // Every game of a practice run starts at its point, or at the one chosen
  // on the title, and its recordings say so.
  if (practice || r.menu) r.form.OnGameStart = [this, &r] { StartChosen(r); };
  // Replays always draw, so ticks the display could not take stay out of them.
  r.form.OnTick = [this, &r](int lag, bool drawable) {
    if (!drawable) return;
    if (recorder) recorder->Add(lag, input.Last());
    if (r.keeper) r.keeper->Tick(lag, input.Last());
  };
}

// A game has just started: it goes to the point chosen, if any.
void TSession::StartChosen(TRun& r) {
  std::optional<TPractice> chosen = practice;
  if (r.menu) {
    chosen.reset();
    if (!r.menu->Straight()) chosen = TPractice{r.menu->Point(), r.menu->Level()};
  }
  if (r.keeper) r.keeper->Practice = PracticeLine(chosen);
  if (chosen) StartPractice(r.form, chosen->Point, chosen->Level);
}

// The replay of a file chosen on the title: the last game's from memory,
// which its file may not yet have been renamed to.
void TSession::WatchFile(const std::string& path) {
  TReplay chosen;
  try {
    chosen = lastKept && records->ReplayPath(lastKept->Name) == path ? ParseReplay(lastKept->Text, path)
                                                                      : ReadReplay(path);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zephra: %s\n", e.what());
    board->Say("That replay cannot be watched (see the messages)");
    return;
  }
  StartWatching(std::move(chosen), path);
}

// Ends what runs and watches replay in its place.
void TSession::StartWatching(TReplay watched, const std::string& name) {
  if (watched.CutShort)
    std::fprintf(stderr, "zephra: %s: the recording was cut short; its last, unfinished line is left out\n",
                 name.c_str());
  controls.SetPaused(false);
  if (viewer) EndViewer();
  if (run) {
    // The game under way, if any, is kept as the program's end keeps it.
    if (run->keeper) run->keeper->Finish();
    controls.SetKeyHandler(nullptr);
    if (board) devices.Window().RemoveOverlay(*board);
    run.reset();
  }
  // A recording of the live run ends where it stops.
  if (recorder) {
    try {
      recorder->Close();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "zephra: %s\n", e.what());
    }
    recorder.reset();
  }
  const std::uint32_t seed = watched.Seed ? *watched.Seed : ClockSeed();
  std::optional<TPractice> practiced;
  try {
    if (watched.Practice)
      practiced = PracticeOf(watched.Practice->Point, watched.Practice->Shots, name + ": practice", seed);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zephra: %s\n", e.what());
    if (board) board->Say("That replay cannot be watched (see the messages)");
    if (!board) throw;
    StartRun(ClockSeed());
    return;
  }
  StartViewer(std::move(watched), seed, practiced);
}

void TSession::StartViewer(TReplay watched, std::uint32_t seed, const std::optional<TPractice>& practiced) {
  // A tick the display could not take would be lost to the replay.
  devices.Display->SetAlwaysDraw(true);
  const TWatchedStarts starts = StartsOf(watched, practiced);
  viewer = std::make_unique<TReplayViewer>(
      std::move(watched), seed, starts,
      TViewerDevices{*devices.Display, devices.Window(), *devices.Sound, devices.Events.get(), WallTime()}, controls,
      TForm1::FontName);
  // A recording of what is watched keeps the ticks in the order the game
  // had them: no jumps then.
  viewer->Jumps = !recorder;
  viewer->BackOnEscape = board != nullptr;
  viewer->Idle = [this] { Idle(); };
  viewer->OnFrame = [this](const TForm1& form, std::uint64_t frame) {
    trace.WriteFrame(form, frame, devices.Sound->TakeStarted());
    if ((o.Frames && frame >= *o.Frames) || OutputFailed()) viewer->Stop();
  };
  viewer->OnTick = [this](int lag, TDXInputStates states) {
    if (recorder) recorder->Add(lag, states);
  };
}

void TSession::EndViewer() {
  controls.SetPaused(false);
  viewer.reset();
  devices.Display->SetAlwaysDraw(!board);
}


// While the loop waits, what the recordings gathered is written when due,
// and the records say what they have to.
void TSession::Idle() {
  if (records) records->Poll();
  if (recorder) recorder->Idle();
  if (run && run->keeper) run->keeper->Idle();
  if (run && run->frame > 0 && !run->unprepared.empty()) {
    run->unprepared.back()->Prepare();
    run->unprepared.pop_back();
  }
}

// A trace or a recording that cannot be written ends the run: what it
// would leave is short of the run, and Finish names it.
bool TSession::OutputFailed() const { return trace.Failed() || (recorder && recorder->Failed()); }

// What the records have to say: on standard error, and in a word over the
// window.
void TSession::Tell(const TTrouble& trouble) {
  WarnOnStandardError(trouble.Line);
  if (board && !trouble.Word.empty()) board->Say(trouble.Word, "see the messages");
}

// Touch steering is for the page, where the canvas is the picture.
TInputSource* TSession::LiveSource() {
#ifdef __EMSCRIPTEN__
  return &touchInput;
#else
  return devices.Input.get();
#endif
}

// Where the ship of a game played stands while there is one to steer.
std::optional<TShipPlace> TSession::ShipPlace() const {
  if (!run || GameState != gsPlay || !run->form.Player) return std::nullopt;
  return TShipPlace{run->form.Player->X, run->form.Player->Y};
}

#ifdef __EMSCRIPTEN__
// Escape belongs to the browser (it leaves full screen): it never ends the
// page's game. The page learns of each pause, and fingers steer the ship.
void TSession::SetUpBrowser() {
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

