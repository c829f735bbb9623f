#include "session/Session.h"

#include <cstdio>

#include "devices/Platform.h"
#include "player/U_Player.h"
#include "records/CutGames.h"
#include "records/KeptGames.h"
#include "records/Records.h"
#include "session/Run.h"


TSession::TSession(const TOptions& options, const TReplay* replayed, std::uint32_t seed,
                   const std::optional<TPractice>& practiced, const TSettings& settings,
                   const std::vector<std::string>& notices, TSessionHost host)
    : o(Checked(options)),
      host(std::move(host)),
      practice(practiced),
      replay(replayed ? std::optional<TReplay>(*replayed) : std::nullopt),
      settings(settings),
      devices(BackendOf(o, replay.has_value(), settings, this->host)),
      touchInput(devices.Input.get(), steer, [this] { return ShipPlace(); }),
      autoFire(LiveSource(), settings.AutoFire),
      input(replay ? static_cast<TInputSource*>(&replayInput) : &autoFire),
      traceFile(o.Trace),
      trace(traceFile, o.TraceSprites),
      recorder(o.Record.empty() ? nullptr : std::make_unique<TReplayWriter>(o.Record, RecordHead(seed), false)),
      controls(devices.Window(), *devices.Sound),
      layer(devices.Window(), o.Headless ? "" : TForm1::FontName),
      keys(controls),
      pauseWord(layer, controls) {
  if (!notices.empty()) notice = std::make_unique<TNotice>(layer, notices);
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
    records = std::make_unique<TPlayerRecords>(this->host.DataFolder, settings.KeepGames, this->host.RecordsWorker);
    records->OnTrouble = [this](const TTrouble& t) { Tell(t); };
    scores = std::make_unique<TRecordsScores>(records.get());
    board = std::make_unique<TScoreBoard>(*scores, layer, TableHint(settings));
    keys.Push(*board);
    StartSending();
    FinishCutGames(*records, *devices.Display, *devices.Sound, [this](const TKeptGame& g) {
      if (sender) sender->GameEnded(g);
    });
  }
  if (board && this->host.Page) SetUpPage();
  StartRun(seed);
}

TSession::~TSession() {
  viewer.reset();
  run.reset();
  if (board) keys.Remove(*board);
}

void TSession::Run() {
  while (Pass()) {
  }
}

void TSession::Press(int button, bool down) {
  if (button == 1 || button == 2) steer.SetButton(button == 1 ? isButton1 : isButton2, down && !controls.Paused());
}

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
      if (run->form.Lifecycle.Phase() == TGamePhase::Title) WatchFile(*chosen);
    }
  return true;
}


// While the loop waits, what the recordings gathered is written when due,
// and the records say what they have to.
void TSession::Idle() {
  if (records) records->Poll();
  if (sender) sender->Poll();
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
TInputSource* TSession::LiveSource() { return host.Page ? static_cast<TInputSource*>(&touchInput) : devices.Input.get(); }

// Where the ship of a game played stands while there is one to steer.
std::optional<TShipPlace> TSession::ShipPlace() const {
  if (!run || run->form.Lifecycle.Phase() != TGamePhase::Play || !run->form.Player) return std::nullopt;
  return TShipPlace{run->form.Player->X, run->form.Player->Y};
}

// Escape belongs to the browser (it leaves full screen): it never ends the
// page's game. The page learns of each pause, and fingers steer the ship.
void TSession::SetUpPage() {
  controls.EscapeEnds = false;
  controls.OnPauseChange = [this](bool on) {
    steer.Reset();  // nothing a finger did while paused moves the ship after
    if (host.OnPauseChange) host.OnPauseChange(on);
  };
  // Fingers in game pixels: the canvas shows the picture and nothing else.
  controls.OnFinger = [this](const TFingerEvent& f) {
    // The canvas shows the picture turned as the window turns it.
    double x = 0, y = 0;
    PicturePoint(f.X, f.Y, devices.Window().Rotation(), SurfaceWidth, SurfaceHeight, x, y);
    if (f.Kind == TFingerEvent::Down) steer.Down(f.Id, x, y);
    else if (f.Kind == TFingerEvent::Move) steer.Move(f.Id, x, y);
    else steer.Up(f.Id);
  };
}
