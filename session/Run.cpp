#include "session/Run.h"

#include "devices/Platform.h"
#include "overlays/Hints.h"

// A run played straight on the session's devices, from seed: a game
// played live, or headless a replay's.
void TSession::StartRun(std::uint32_t seed) {
  ResetGameContext();  // as the program started: no score or ship of a replay watched before
  run = std::make_unique<TRun>(TFormDevices{devices.Display.get(), &input, devices.Sound.get()},
                               ClockOf(o, settings, replay ? &*replay : nullptr, replayInput, devices, host), devices.Events.get(),
                               controls, keys);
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
  layer.Show(&r.form);
  if (MenuOffered()) {
    const auto points = FindPracticePoints(r.form.Fscene);
    std::size_t at = 0;
    while (practice && at < points.size() && points[at].Name != practice->Point.Name) ++at;
    r.menu = std::make_unique<TPracticeMenu>(points, practice ? at : 0, practice ? practice->Level : 1,
                                             r.form.Lifecycle, [this] { return input.Last(); });
    r.menuView = std::make_unique<TPracticeMenuView>(layer, *r.menu, PracticeKeys(), VolleyKeys());
  }
  if (!o.Headless) {
    r.repairSign = std::make_unique<TRepairSign>(layer, replay ? "" : FirstKeyName(settings[TAction::Repair]));
    if (!replay) r.keyHints = std::make_unique<TKeyHints>(layer, settings, controls.EscapeEnds);
    // A page's player may play by touch: then the title says what a finger does.
    if (!replay && host.Page) r.touchHints = std::make_unique<TTouchHints>(layer);
  }
  if (board) {
    r.keeper = std::make_unique<TGameKeeper>(r.form, *records, seed, VersionText);
    r.keeper->Follow(&r.form.Lifecycle);
    r.keeper->PlayerName = settings.Name;
    r.keeper->OnGameEnded = [this](const TKeptGame& game) {
      lastKept = game;
      board->GameEnded(game);
      // A game that asks for its name goes to the board once it has it.
      if (game.Place > 0 && nameEntry)
        nameEntry->Ask(game.Place, game.Entry.Score, settings.Name,
                       [this, id = game.Id, was = game.Entry.Name](const std::string& name) {
                         NameGame(id, was, name);
                         if (sender && lastKept && lastKept->Id == id) sender->GameEnded(*lastKept);
                       });
      else if (sender) sender->GameEnded(game);
    };
    board->Follow(&r.form.Lifecycle);
    SetUpEndings(r);
  }
  r.form.OnGameFrame = [this, &r] {
    trace.WriteFrame(r.form, ++r.frame, devices.Sound->TakeStarted());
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
  // A continue is a practice, even from the start with one shot.
  if (continuing && r.menu) chosen = TPractice{r.menu->Points()[continuing->Point], continuing->Level};
  continuing.reset();
  if (r.keeper) r.keeper->Practice = PracticeLine(chosen);
  if (chosen) StartPractice(r.form, chosen->Point, chosen->Level);
}
