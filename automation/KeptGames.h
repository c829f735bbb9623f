// Every game played live is kept: its replay goes to the player's data
// folder (replays/), written as the game runs, and its score to the table of
// the best (scores.txt), when it ends.
//
// A game's file holds that game alone: it starts with the state the run had
// on the title just before the game began (see TReplayStart), then the ticks
// from the one that started the game to the one that ended it. So the third
// game of an evening is as small and as quick to open as the first, and a
// file is whole by itself, to be watched or handed on.
//
// While it runs the file is YYYY-MM-DD_HHMMSS.part.replay (the game's start);
// when the game ends (the ship is lost, or the program ends with the game
// under way) it is renamed YYYY-MM-DD_HHMMSS_SCORE.replay and the score is
// offered to the table. A crash, kill or power cut leaves the .part file,
// which plays the game up to about its last second. Only games are kept: a
// run that never leaves the title keeps nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "replays/Replay.h"
#include "replays/ReplayWriter.h"
#include "automation/ScoreTable.h"

class TForm1;

// The folders inside the player's data folder.
std::string KeptReplaysFolder(const std::string& dataFolder);
std::string ScoreTablePath(const std::string& dataFolder);
// The kept replays, oldest first, as full paths.
std::vector<std::string> ListKeptReplays(const std::string& dataFolder);

// Picks a kept game's run up where its file starts, on a form just created
// at the replay clock's first reading (which for a kept game is
// start.Timer.Elapsed). Returns the game frames run before, from which the
// frames are counted on.
std::uint64_t ResumeRun(TForm1& form, const TReplayStart& start);

// What a game that ended left behind.
struct TKeptGame {
  std::string File;  // the replay's full path
  TScoreEntry Entry;
  int Place = 0;  // in the best scores, 0 when not among them
  bool Practice = false;
};

class TGameKeeper {
 public:
  // Keeps the games of the run on form, which was seeded with seed, in
  // dataFolder. program names the program in the files it writes.
  TGameKeeper(const TForm1& form, std::string dataFolder, std::uint32_t seed, std::string program,
              TReplayWriter::TNow now = {}, TWarn warn = WarnOnStandardError);
  ~TGameKeeper();

  // After every game frame, with the game frames run so far.
  void GameFrame(std::uint64_t frame);
  // After every tick a replay holds (those the display could take), with the
  // states the game polled at it.
  void Tick(int lag, TDXInputStates states);
  // Writes what has gathered when it is due, while no tick comes.
  void Idle();
  // The program ends: a game under way is kept with the score it reached.
  void Finish();

  // Set for a practice run, before its first game: its games are kept like
  // any other, with the practice in their files, but their scores never
  // enter the best scores.
  std::optional<TReplayPractice> Practice;
  // The last game that ended, for what is shown of it.
  std::optional<TKeptGame> LastGame;
  // Runs when a game has ended, once LastGame holds it.
  std::function<void(const TKeptGame&)> OnGameEnded;
  // The text of the game under way as far as it has gone (what its file
  // holds and what waits to be written) with its file's path; nothing
  // between games.
  std::optional<std::string> GameUnderWay(std::string& path) const;

 private:
  void StartGame(std::uint64_t frame);
  void EndGame();
  void Fail(const std::string& why);

  const TForm1& form;
  std::string folder;
  std::uint32_t seed;
  std::string program;
  TReplayWriter::TNow now;
  TWarn warn;
  bool failed = false;

  // The timer as a replay of the run sees it: fed the recorded ticks only.
  TDXTimer shadow;
  std::uint64_t shadowNow = 0;
  std::uint64_t frames = 0;
  std::uint8_t lastState = 0;
  // The run's state after the last tick: where a game that starts at the
  // next one picks up.
  std::optional<TReplayStart> before;

  std::optional<std::uint64_t> startAt;  // a game started in this tick's frame
  bool endAt = false;                    // a game ended in this tick's frame
  struct TGame {
    std::string Stem;  // YYYY-MM-DD_HHMMSS, with -N when taken
    std::string When;
    std::uint64_t FirstFrame = 0;
    bool Practice = false;
    std::unique_ptr<TReplayWriter> Writer;
  };
  std::optional<TGame> game;
};
