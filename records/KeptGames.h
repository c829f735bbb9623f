// Every game played live is kept: its replay goes to the player's records
// (Records.h), written as the game runs, and its score to the table of the
// best when it ends. The keeper follows the game on the game's thread and
// only hands lines on: the records' worker writes them.
//
// A game's file holds that game alone: it starts with the state the run had
// on the title just before the game began (see TReplayStart), then the ticks
// from the one that started the game to the one that ended it. So the third
// game of an evening is as small and as quick to open as the first, and a
// file is whole by itself, to be watched or handed on.
//
// While it runs the file is STEM.part.replay, the stem its start in UTC
// (2027-01-02T163712Z); when the game ends (the ship is lost, or the program
// ends with the game under way) it is renamed STEM_SCORE.replay and a game
// that scored is offered to the table. A crash, kill or power cut leaves the
// .part file, which plays the game up to about its last second, and which
// the next start finishes (CutGames.h). Only games are kept: a run that
// never leaves the title keeps nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "records/Records.h"
#include "replays/Replay.h"
#include "replays/ReplayBatch.h"
#include "shell/Lifecycle.h"

class TForm1;

// Picks a kept game's run up where its file starts, on a form just created
// at the replay clock's first reading (which for a kept game is
// start.Timer.Elapsed). Returns the game frames run before, from which the
// frames are counted on.
std::uint64_t ResumeRun(TForm1& form, const TReplayStart& start);

// What a game that ended left behind.
struct TKeptGame {
  TPlayerRecords::TGameId Id = 0;  // in the records, to name it after
  std::string Name;  // the replay's file name in the replays folder
  std::string Text;  // the whole replay
  TScoreEntry Entry;
  int Place = 0;  // in the best scores, 0 when not among them
  bool Practice = false;
};

// Hears the form's lifecycle (Follow the form's), from the run's first
// frame on: it counts the frames as a replay of the run does.
class TGameKeeper final : public TGameListener {
 public:
  // Keeps the games of the run on form, which was seeded with seed, in the
  // records. program names the program in the files it writes.
  TGameKeeper(const TForm1& form, TPlayerRecords& records, std::uint32_t seed, std::string program,
              TReplayBatch::TNow now = {});

  void GameStarted() override { startAt = frames + 1; }  // the frame now ending, which FramePlayed counts
  void GameEnded(const TGameEnd& end) override { endAt = end; }
  void FramePlayed() override { ++frames; }
  // After every tick a replay holds (those the display could take), with the
  // states the game polled at it.
  void Tick(int lag, TDXInputStates states);
  // Hands on what has gathered when it is due, while no tick comes.
  void Idle();
  // The program ends: a game under way is kept with the score it reached.
  void Finish();

  // Set for a practice run, before its first game: its games are kept like
  // any other, with the practice in their files, but their scores never
  // enter the best scores.
  std::optional<TReplayPractice> Practice;
  // The player's name, as each game's file starts with it (the name typed
  // at its end, if another, is the records' to set).
  std::string PlayerName;
  // The last game that ended, for what is shown of it.
  std::optional<TKeptGame> LastGame;
  // Runs when a game has ended, once LastGame holds it.
  std::function<void(const TKeptGame&)> OnGameEnded;
  // The text of the game under way as far as it has gone, with its file's
  // name; nothing between games.
  std::optional<std::string> GameUnderWay(std::string& name) const;

 private:
  void StartGame(std::uint64_t frame);
  void EndGame(std::int32_t score, std::uint64_t length);
  void HandOn();

  const TForm1& form;
  TPlayerRecords& records;
  std::uint32_t seed;
  std::string program;
  TReplayBatch::TNow now;

  // The timer as a replay of the run sees it: fed the recorded ticks only.
  TDXTimer shadow;
  std::uint64_t shadowNow = 0;
  std::uint64_t frames = 0;  // the run's game frames so far
  // The run's state after the last tick: where a game that starts at the
  // next one picks up.
  std::optional<TReplayStart> before;

  std::optional<std::uint64_t> startAt;  // a game started in this tick's frame
  std::optional<TGameEnd> endAt;         // a game ended in this tick's frame
  struct TGame {
    TPlayerRecords::TGameId Id = 0;
    std::string Stem;  // its start, in UTC
    std::string When;
    std::uint64_t FirstFrame = 0;
    bool Practice = false;
    std::string Text;  // what was handed on
    TReplayBatch Batch;
  };
  std::optional<TGame> game;
};
