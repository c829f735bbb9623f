// The games that wait to go to the board of best games, among the player's
// records: one file each in board-waiting/, made (whole, synced, in one
// rename) before the game is first sent and removed once the board has
// answered for it, so that a game the network, the board or the program
// lost on its way is sent again at the next start. A program sending one
// holds its file locked: two copies of the game never send the same one at
// once, and a program killed mid-send lets go of it.
//
// A file holds the name the game goes under, then the replay as it was kept:
//
//   zephra-board-waiting 1
//   name Ann
//
//   zephra-replay 2
//   ...
#pragma once

#include <string>
#include <vector>

struct TWaitingGame {
  std::string File;  // its file's name in board-waiting/ (a kept game's STEM_SCORE.waiting)
  std::string Name;
  std::string Replay;
};

std::string FormatWaitingGame(const TWaitingGame& game);
// False, with why, for a text that is no waiting game.
bool ParseWaitingGame(const std::string& text, TWaitingGame& game, std::string& why);
// The waiting games' files in folder, oldest first (their names start with
// the game's start in UTC).
std::vector<std::string> ListWaitingFiles(const std::string& folder);
