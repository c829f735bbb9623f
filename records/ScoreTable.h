// The table of the best scores, kept beside the kept games: the ten best
// games played, each with its date, its length, its replay's file name and
// the name the player gave it.
//
//   zephra-scores 3
//   12340 5980 2026-12-14T18:30:12Z 2026-12-14T183012Z_12340.replay	Ann Lee
//
// One line a game: score, game frames, the UTC date and time it started,
// the file, and after a tab the player's name (devices/PlayerName.h; none,
// and no tab, for a game entered without one). Versions 1 (a local date and
// time in two words, its dates taken as the local times they were) and 2
// (no names) still read; a table is always written in version 3. A version
// newer than this program's is left as it is.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TScoreEntry {
  std::int32_t Score = 0;
  std::uint64_t Frames = 0;  // the game's length in game frames (16 ms each)
  std::string When;          // its start, "YYYY-MM-DDTHH:MM:SSZ" in UTC
  std::string Replay;        // the replay's file name in the replays folder
  std::string Name;          // the player's, "" for none
  friend bool operator==(const TScoreEntry&, const TScoreEntry&) = default;
};

// Only a game that scored enters the table: one quit before its first
// point is kept as a replay, not ranked.
inline bool Ranked(const TScoreEntry& e) { return e.Score > 0; }

struct TScoreTable {
  static constexpr std::size_t Size = 10;
  std::vector<TScoreEntry> Entries;  // best first; on a tie the earlier game first

  // Puts a game in its place; returns the place (1..Size), or 0 when it is
  // not among the best. A game equal to one in the table comes after it. The
  // same game entered again (its replay and date) stays where it is, so that
  // entering twice, after a crash between two writes, changes nothing.
  int Enter(const TScoreEntry& entry);
  // The place of the game with this replay, or 0.
  int PlaceOf(const std::string& replay) const;
};

// Reading and writing the text.
struct TScoreText {
  TScoreTable Table;  // what could be read, in order
  int BadLine = 0;    // the first damaged line, or 0 when the whole text read
  std::string What;   // what is wrong with it
  int Version = 0;    // a version this program does not read, when not 0
};
TScoreText ParseScoreTable(const std::string& text);
std::string FormatScoreTable(const TScoreTable& table);

// One line for the player, without its line break.
using TWarn = std::function<void(const std::string&)>;
void WarnOnStandardError(const std::string& line);

// The table as the player reads it (zephra --scores), in local time.
std::string ShowScoreTable(const TScoreTable& table);
// "1st", "2nd", "3rd", "4th" ... "10th".
std::string PlaceText(int place);
// A length in game frames as minutes and seconds, "1:35".
std::string GameLength(std::uint64_t frames);
// A table's date in local time, in strftime's format ("" when it is none).
std::string LocalWhen(const std::string& when, const char* format);
