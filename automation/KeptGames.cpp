/*
 * Records live play game by game and files each finished replay and its score in the player's data
 * folder. GameFrame watches GameState and only notes that a game has started or ended; the next
 * Tick acts on the note, so GameFrame has to be called before the Tick it belongs to. Tick opens
 * the file through StartGame, adds the tick, closes the file through EndGame, and then saves the
 * run's state as the starting point for a game that begins at the following tick. After a failure
 * to write, no further games are kept in the run.
 */
#include "automation/KeptGames.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <stdexcept>

#include "devices/Platform.h"
#include "devices/Random.h"
#include "shell/UnitForm.h"

namespace fs = std::filesystem;

std::string KeptReplaysFolder(const std::string& dataFolder) { return Utf8Of(PathOf(dataFolder) / "replays"); }

std::string ScoreTablePath(const std::string& dataFolder) { return Utf8Of(PathOf(dataFolder) / "scores.txt"); }

std::vector<std::string> ListKeptReplays(const std::string& dataFolder) {
  std::vector<std::string> out;
  std::error_code ec;
  // A folder that cannot be opened sets ec, so the loop never runs and the list is empty.
  // Unfinished games are listed as well, since the extension of a name ending in .part.replay is
  // .replay.
  for (fs::directory_iterator it(PathOf(KeptReplaysFolder(dataFolder)), ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".replay" && it->is_regular_file(ec)) out.push_back(Utf8Of(it->path()));
  // The names begin with the date and time: by name is oldest first.
  std::sort(out.begin(), out.end());
  return out;
}

std::uint64_t ResumeRun(TForm1& form, const TReplayStart& start) {
  RandomGenerator.SetSeed(start.Random);
  form.FTimer = start.FTimer;
  form.DXTimer1.Resume(start.Timer.Elapsed, start.Timer);
  // TReplayStart does not hold the game state; it is set here to the title, where a kept file
  // begins.
  GameState = gsTitle;
  return start.Frames;
}

TGameKeeper::TGameKeeper(const TForm1& form, std::string dataFolder, std::uint32_t seed, std::string program,
                         TReplayWriter::TNow now, TWarn warn)
    : form(form),
      folder(std::move(dataFolder)),
      seed(seed),
      program(std::move(program)),
      now(std::move(now)),
      warn(std::move(warn)) {
  // A replay's timer starts at the clock's 0 with the form's interval.
  shadow.Interval = form.DXTimer1.Interval;
  shadow.SetEnabled(true, 0);
}

TGameKeeper::~TGameKeeper() = default;

// Warns once however often it is called. The game under way is dropped without entering its score.
void TGameKeeper::Fail(const std::string& why) {
  if (!failed) warn("no more games are kept in this run: " + why);
  failed = true;
  game.reset();
}

// Only the steps into and out of gsPlay count; further frames within it change nothing but the
// frame number.
void TGameKeeper::GameFrame(std::uint64_t frame) {
  frames = frame;
  const std::uint8_t state = GameState;
  if (lastState != gsPlay && state == gsPlay) startAt = frame;
  if (lastState == gsPlay && state != gsPlay) endAt = true;
  lastState = state;
}

void TGameKeeper::Tick(int lag, TDXInputStates states) {
  if (startAt) {
    // Opening comes before Add and closing after it, so the file holds both the tick that started
    // the game and the one that ended it.
    StartGame(*startAt);
    startAt.reset();
  }
  shadowNow += static_cast<std::uint64_t>(lag);
  shadow.Idle(shadowNow);
  if (game) {
    game->Writer->Add(lag, states);
    if (game->Writer->Failed()) Fail(game->Writer->Error());
  }
  if (endAt) {
    endAt = false;
    if (game) EndGame();
  }
  // Saved last: StartGame above must still see the state from before the tick that started the
  // game.
  before = TReplayStart{frames, RandomGenerator.Seed(), form.FTimer, shadow.Measure()};
}

void TGameKeeper::Idle() {
  if (!game) return;
  game->Writer->Idle();
  if (game->Writer->Failed()) Fail(game->Writer->Error());
}

void TGameKeeper::Finish() {
  if (game) EndGame();
}

void TGameKeeper::StartGame(std::uint64_t frame) {
  // On the first tick of a run there is no saved state yet, so a game starting there is not kept.
  if (failed || !before) return;
  if (folder.empty()) return Fail("the system names no folder for the player's data");
  const std::string dir = KeptReplaysFolder(folder);
  std::error_code ec;
  fs::create_directories(PathOf(dir), ec);
  if (ec) return Fail(dir + ": " + ec.message());

  TReplay head;
  head.Program = program;
  head.Seed = seed;
  head.Start = *before;
  head.Practice = Practice;
  const std::time_t t = std::time(nullptr);
  const std::string stamp = LocalTime("%Y-%m-%d_%H%M%S", t);
  TGame g;
  g.When = LocalTime("%Y-%m-%d %H:%M:%S", t);
  g.FirstFrame = frame;
  g.Practice = Practice.has_value();
  // Two games of one second (two programs side by side) get names apart.
  for (int n = 1; !g.Writer; ++n) {
    g.Stem = stamp;
    if (n > 1) g.Stem += '-' + std::to_string(n);
    const std::string path = Utf8Of(PathOf(dir) / (g.Stem + ".part.replay"));
    // The first try is the plain stamp, the second adds -2, and so on. At n = 100 the search ends
    // and the writer is tried even if the name is taken.
    if (fs::exists(PathOf(path), ec) && n < 100) continue;
    try {
      g.Writer = std::make_unique<TReplayWriter>(path, head, true, now);
    } catch (const std::exception& e) {
      return Fail(e.what());
    }
  }
  SyncFolder(dir);
  game = std::move(g);
}

void TGameKeeper::EndGame() {
  TGame g = std::move(*game);
  // Cleared before Close, so that Fail and OnGameEnded find no game under way.
  game.reset();
  try {
    g.Writer->Close();
  } catch (const std::exception& e) {
    // What was written stays, under its .part name.
    return Fail(e.what());
  }
  const std::string dir = KeptReplaysFolder(folder);
  const std::string part = g.Writer->Path();
  TKeptGame kept;
  kept.Practice = g.Practice;
  kept.Entry.Score = Score;
  // Both end frames count: a game from frame 101 to frame 400 has 300.
  kept.Entry.Frames = frames - g.FirstFrame + 1;
  kept.Entry.When = g.When;
  std::error_code ec;
  // A score of 1200 gives the stem followed by _1200.replay, or by _1200-2.replay when that name
  // is taken.
  std::string name = g.Stem + "_" + std::to_string(Score) + ".replay";
  for (int n = 2; fs::exists(PathOf(dir) / PathOf(name), ec) && n < 100; ++n)
    name = g.Stem + "_" + std::to_string(Score) + "-" + std::to_string(n) + ".replay";
  const std::string final = Utf8Of(PathOf(dir) / PathOf(name));
  if (ReplaceFileWith(part, final)) {
    SyncFolder(dir);
    kept.File = final;
  } else {
    warn(part + ": cannot be renamed to " + name + "; the game is kept under its first name");
    kept.File = part;
  }
  kept.Entry.Replay = Utf8Of(PathOf(kept.File).filename());
  // A practice game is kept to be watched, but it was not a whole game.
  if (!kept.Practice) {
    // The replay is already in place here, so a fault in the score table costs only the entry and
    // does not stop the keeping of games.
    try {
      kept.Place = EnterScore(ScoreTablePath(folder), kept.Entry, warn);
    } catch (const std::exception& e) {
      warn(std::string(e.what()) + "; this game's score is not among the best scores");
    }
  }
  LastGame = kept;
  if (OnGameEnded) OnGameEnded(kept);
}

std::optional<std::string> TGameKeeper::GameUnderWay(std::string& path) const {
  if (!game) return std::nullopt;
  path = game->Writer->Path();
  std::string text, error;
  // The file's text comes first and the unwritten rest after it, which gives the ticks in order.
  ReadWholeFile(path, text, error);  // what could not be read is not there to give
  return text + game->Writer->Unwritten();
}
