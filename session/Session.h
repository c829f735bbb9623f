// One session of the program: the devices, the input, trace and record
// around the game, the controls around it, and what runs on them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/Backend.h"
#include "devices/Settings.h"
#include "devices/input/AutoFire.h"
#include "devices/input/TouchSteer.h"
#include "overlays/BoardPlace.h"
#include "overlays/Hints.h"
#include "overlays/InputStack.h"
#include "overlays/Layer.h"
#include "overlays/ContinueOffer.h"
#include "overlays/NameEntry.h"
#include "overlays/Notice.h"
#include "overlays/OptionsScreen.h"
#include "overlays/PauseWord.h"
#include "overlays/ScoreBoard.h"
#include "overlays/ScoreSource.h"
#include "replays/Replay.h"
#include "replays/ReplayPace.h"
#include "replays/ReplayViewer.h"
#include "replays/ReplayWriter.h"
#include "session/Host.h"
#include "session/Options.h"
#include "session/TitleInput.h"
#include "shell/Controls.h"
#include "shell/Practice.h"
#include "submit/BoardSender.h"
#include "traces/Trace.h"

// A seed for a game nobody asked a seed of.
std::uint32_t ClockSeed();

// Where each game of a practice run starts, and with what volley.
struct TPractice {
  TPracticePoint Point;
  int Level = 1;
};

// The practice named (a point, the shots of the volley), checked against
// the stage that the seed builds; none for a straight game. Throws
// TUsageError, naming it as what, for a point the stage does not have.
std::optional<TPractice> PracticeOf(std::string name, int shots, const std::string& what, std::uint32_t seed);

// The practice the options or the replay ask for.
std::optional<TPractice> PracticeOf(const TOptions& o, const TReplay& replay, std::uint32_t seed);

struct TRun;

// What runs on a session's devices: a game played live, or a replay
// watched (in a window or a browser: at its pace, with the viewer's keys)
// or run straight (headless). A session of live games goes from its title
// to a replay chosen there and back to a fresh game. It keeps its own
// copies of the options and the replay, so that a browser can drive it
// after main has returned.
class TSession {
 public:
  // notices: what the player is to be told over the window too (the
  // settings file's problems); host: what the platform gives it.
  TSession(const TOptions& options, const TReplay* replayed, std::uint32_t seed,
           const std::optional<TPractice>& practiced, const TSettings& settings,
           const std::vector<std::string>& notices = {}, TSessionHost host = {});
  ~TSession();

  // Runs until the session is over.
  void Run();

  // What one animation frame of a browser runs: the wall clock's one
  // reading, or for a replay watched the ticks due by now, so that it is
  // seen at its pace. False once the session is over.
  bool BrowserFrame();

  // The screenshot and the record, once the loop has ended.
  int Finish();

  // Watches replay (its text; name for what is said of it) from the next
  // pass on, in place of whatever runs. False, with one line on standard
  // error, when it is no replay this program reads.
  bool Watch(const std::string& text, const std::string& name);

  // Whether a replay is watched, and back from it to a fresh game (where
  // Escape is not the game's: the page's).
  bool Watching() const { return viewer != nullptr || next.has_value(); }
  void StopWatching();

  // The replay of the game under way as far as it has gone, else of the
  // last game that ended; its file name in name. Empty when there is none.
  std::string LastReplay(std::string& name) const;
  // The player's records, for a session of live games.
  const TPlayerRecords* Records() const { return records.get(); }

  // A page's own pause (its button, the tab hidden or left), beside P; a
  // screen over the pause (the options) keeps it while it is up.
  void SetPaused(bool on) {
    if (on || !controls.Held()) controls.SetPaused(on);
  }
  // A button of a page held or let go: 1 fire, 2 repair.
  void Press(int button, bool down);
  // A finger on a page beside or below its canvas, at (x, y) in the
  // canvas's widths and heights: it steers as one on the canvas does.
  void Finger(const TFingerEvent& finger) { keys.Finger(finger); }
  // The page's canvas laid out anew (TWindow::SetCanvas), and whether the
  // player plays by touch, which the words over the window follow.
  void ShowOnCanvas(int w, int h, int readable) { devices.Window().SetCanvas(w, h, readable); }
  void UseTouch(bool on) { layer.SetTouch(on); }
  int Rotation() const { return devices.Window().Rotation(); }
  // The smallest text over the last picture, in points of its pixels.
  int SmallestTextPoints() const { return layer.SmallestPointsDrawn(); }
  // The player's keys and the rest of their settings.
  const TSettings& Settings() const { return settings; }
  // Takes the settings as the player has just changed them: each change
  // applied at once (keys, auto-fire, the sound, the window, the games
  // kept, the hints that name them) and saved, its lines only.
  void ApplySettings(const TSettings& next);
  // The options screen, over the title or the pause (a page's button).
  void OpenOptions(bool fingers = false);
  void CloseOptions();
  bool OptionsOpen() const;
  // Whether it has a window (a run without one goes straight through).
  bool Windowed() const { return !o.Headless; }

 private:
  static const TOptions& Checked(const TOptions& options);
  TReplay RecordHead(std::uint32_t seed) const;
  bool MenuOffered() const;
  bool Pass();
  void StartRun(std::uint32_t seed);
  void StartChosen(TRun& r);
  void WatchFile(const std::string& path);
  void StartWatching(TReplay watched, const std::string& name);
  void StartViewer(TReplay watched, std::uint32_t seed, const std::optional<TPractice>& practiced);
  void EndViewer();
  void Idle();
  bool OutputFailed() const;
  void Tell(const TTrouble& trouble);
  TInputSource* LiveSource();
  std::optional<TShipPlace> ShipPlace() const;
  // The keys that move the title's practice choice, as its hint names them.
  std::string PracticeKeys() const { return PairHint(settings[TAction::Up], settings[TAction::Down]); }
  std::string VolleyKeys() const { return PairHint(settings[TAction::Left], settings[TAction::Right]); }
  void SetUpPage();
  void SetUpOptions();
  // What the run offers after a game: a best score's name, a continue.
  void SetUpEndings(TRun& r);
  void NameGame(TPlayerRecords::TGameId id, const std::string& was, const std::string& name);
  void StartContinue(const TContinueOffer::TOffer& offer);
  // The hints that name the player's keys, made again.
  void RemakeHints();
  void StartSending();

  TOptions o;
  TSessionHost host;
  std::optional<TPractice> practice;
  std::optional<TReplay> replay;
  TSettings settings;
  TDevices devices;
  TTouchSteer steer;
  TTouchInput touchInput;
  TAutoFireInput autoFire;  // before the recorder: a replay keeps what the game was given
  TTitleInput titleInput;   // so is a continue's
  TReplayInput replayInput;
  TRecordedInput input;
  TTraceFile traceFile;
  TTraceWriter trace;
  std::unique_ptr<TReplayWriter> recorder;
  TControls controls;
  // Over the window: one layer, and the keys' handlers above the controls.
  TOverlayLayer layer;
  TInputStack keys;
  TPauseWord pauseWord;
  std::unique_ptr<TNotice> notice;
  // A session of live games keeps them in the player's records, with the
  // best scores on its title.
  std::unique_ptr<TPlayerRecords> records;
  std::unique_ptr<TRecordsScores> scores;
  std::unique_ptr<TScoreBoard> board;
  std::unique_ptr<TOptionsScreen> options;
  std::unique_ptr<TNameEntry> nameEntry;
  std::unique_ptr<TContinueOffer> offer;
  std::optional<TContinueOffer::TOffer> continuing;  // the next game's, a continue's
  // The games sent to the board of best games, when the player chose one,
  // and their place there on the title.
  std::unique_ptr<TBoardLink> boardLink;
  std::unique_ptr<TBoardSender> sender;
  std::unique_ptr<TBoardPlace> boardPlace;
  std::unique_ptr<TRun> run;
  std::unique_ptr<TReplayViewer> viewer;
  struct TNext {
    TReplay Replay;
    std::string Name;
  };
  std::optional<TNext> next;  // a replay to watch from the next pass
  std::optional<TKeptGame> lastKept;
};
