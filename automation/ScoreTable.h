// The table of the best scores, kept beside the kept games: the ten best
// games played, each with its date, its length and its replay's file name.
//
//   zephra-scores 1
//   12340 5980 2026-12-14 19:30:12 2026-12-14_193012_12340.replay
//
// One line a game: score, game frames, date and time it started, the file.
// It is written whole through a temporary file, and read tolerantly: a
// damaged table is set aside under another name with one line on standard
// error, and what could be read of it is kept.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

struct TScoreEntry {
  std::int32_t Score = 0;
  std::uint64_t Frames = 0;  // the game's length in game frames (16 ms each)
  std::string When;          // "YYYY-MM-DD HH:MM:SS", local time of its start
  std::string Replay;        // the replay's file name in the replays folder
  friend bool operator==(const TScoreEntry&, const TScoreEntry&) = default;
};

struct TScoreTable {
  static constexpr std::size_t Size = 10;
  std::vector<TScoreEntry> Entries;  // best first; on a tie the earlier game first

  // Puts a game in its place; returns the place (1..Size), or 0 when it is
  // not among the best. A game equal to one in the table comes after it.
  int Enter(const TScoreEntry& entry);
};

// Reading and writing the text.
struct TScoreText {
  TScoreTable Table;  // what could be read, in order
  int BadLine = 0;    // the first damaged line, or 0 when the whole text read
  std::string What;   // what is wrong with it
};
TScoreText ParseScoreTable(const std::string& text);
std::string FormatScoreTable(const TScoreTable& table);

// One line for the player, without its line break.
using TWarn = std::function<void(const std::string&)>;
void WarnOnStandardError(const std::string& line);

// The table at path: empty when there is none. A damaged one is set aside as
// PATH.damaged-DATE with one line on warn, and what could be read of it is
// written back as the table. Never throws for a damaged file; a file that
// cannot be read or set aside is named on warn and read as empty.
TScoreTable LoadScoreTable(const std::string& path, const TWarn& warn = WarnOnStandardError);
// Writes the table whole: a temporary beside it, then one rename over it.
// Throws std::runtime_error "PATH: why" when it cannot.
void SaveScoreTable(const std::string& path, const TScoreTable& table);
// Enters one game in the table at path; returns its place, or 0.
int EnterScore(const std::string& path, const TScoreEntry& entry, const TWarn& warn = WarnOnStandardError);

// The table as the player reads it (zephra --scores).
std::string ShowScoreTable(const TScoreTable& table);
// A length in game frames as minutes and seconds, "1:35".
std::string GameLength(std::uint64_t frames);

// The local time t in strftime's format.
std::string LocalTime(const char* format, std::time_t t);
