// The kept games' files in the replays folder, known by their names:
//
//   2027-01-02T163712Z.part.replay      a game under way (or cut short)
//   2027-01-02T163712Z_12340.replay     a game that ended, with its score
//   2027-01-02T163712Z-2_0.replay       the second game started in that second
//   2026-12-14_193012_12340.replay      an older version's, in local time
//
// Kept within bounds a player would choose: every game among the best
// scores, and the last N games played (the settings' keepgames); the rest
// go, oldest first. A game under way, and any file whose name the game does
// not give, are never removed.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "records/ScoreTable.h"

struct TKeptFile {
  std::string Name;                     // in the replays folder
  std::optional<std::time_t> Started;   // none for a name the game does not give
  int Taken = 1;                        // the -N of a second started twice
  bool Part = false;                    // .part.replay: under way or cut short
  std::optional<std::int32_t> Score;    // of a game that ended
  std::string Stem;                     // the name up to .part or the score
};

// What a name says; Started is none for a name the game does not give.
TKeptFile KeptFileOf(const std::string& name);
// The .replay files of the folder, oldest first (by their time, not their
// names, which an older version wrote in local time), those the game did
// not name last. Reads only.
std::vector<TKeptFile> ListKeptFiles(const std::string& dir);

// Why a file is kept.
struct TKeeping {
  int Place = 0;        // among the best scores
  bool Recent = false;  // among the last N games that ended
  bool Always = false;  // under way, not named by the game, or nothing is removed now
  bool Removed() const { return !Place && !Recent && !Always; }
};
// For each of files (as listed), given the table and N.
std::vector<TKeeping> KeepingOf(const std::vector<TKeptFile>& files, const TScoreTable& table, int keep);
// "3rd best, one of the last 100", as --replays shows it.
std::string KeepingText(const TKeptFile& file, const TKeeping& keeping, int keep);
