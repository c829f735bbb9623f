// What the board knows of a replay sent to it: the game it plays, found by
// playing it with the game's own code on the headless devices, never by a
// number the sender gives. A file is taken when it is a whole game of this
// program as played: one game, not a practice, no longer than any real game
// can be, within the size limit; anything else is refused with a reason the
// player can read.
#pragma once

#include <cstdint>
#include <string>

struct TBoardLimits {
  // The largest file taken. A game played in the window writes a line for
  // each change of the keys held: a few KB a minute of play, and some 64 KB
  // were they to change at every frame; 8 MB holds two hours even then.
  std::size_t MaxBytes = 8u << 20;
  // The longest replay taken, in milliseconds of its ticks (the game's own
  // time): four hours. The stage runs on after its second boss, so no game
  // has an end of its own; no player's game comes near this, and it bounds
  // the work of checking a file at a few seconds of one core.
  std::uint64_t MaxMilliseconds = 4ull * 3600 * 1000;
};

struct TVerdict {
  bool Taken = false;
  std::string Reason;  // why not, for the player: one line, no line break
  // What the replay plays to.
  std::int32_t Score = 0;
  std::uint64_t Frames = 0;  // the game's length in game frames (16 ms each)
  bool Ended = false;        // the ship was lost (else the file stops with the game under way)
  std::string Program;       // the program that wrote it, from its file
  // The replay written anew in this program's format, up to the tick that
  // ended the game: what the board keeps and serves, and what tells one
  // game from another (two files that differ only in comments, line
  // breaks, spaces or ticks after the game are one game).
  std::string Text;
};

// Plays the replay text and says what it plays to. Runs the game in this
// process: the board calls it in a child process of its own, with limits
// (board/Verifier.h).
TVerdict VerifyReplay(const std::string& text, const TBoardLimits& limits = {});

struct TReplay;
// Plays the replay and takes its first game, whatever follows: the replay
// cut at the tick that ended it, its score and length. Counts the games in
// gamesPlayed when given (then the whole replay is played), else stops at
// the first game's end. Checks nothing about the file.
TVerdict PlayFirstGame(const TReplay& replay, int* gamesPlayed = nullptr);

// The verdict as the child hands it to the board on its standard output,
// and back. ReadVerdict refuses anything not written by WriteVerdict.
std::string WriteVerdict(const TVerdict& verdict);
bool ReadVerdict(const std::string& text, TVerdict& verdict);
