// The table of best scores in its file (scores.txt), and the scores that
// wait beside it (scores-waiting.txt) while it cannot be read: a table that
// cannot be read is never written over, so what this run scored waits, and
// enters the table once it reads again, in this run or a later one.
#pragma once

#include <string>
#include <vector>

#include "records/ScoreTable.h"

struct TTableFile {
  enum TState {
    None,        // no table yet
    Fine,        // read whole
    Damaged,     // read in part (Table holds what could be)
    Unreadable,  // not read: its permissions, a disk error, a folder in its place, a newer program's
  } State = None;
  TScoreTable Table;
  std::string Problem;  // one line for the player, naming the file, when not None or Fine
  // Whether a table in this state may be written over.
  bool Writable() const { return State != Unreadable; }
};

// Reads the table at path; writes nothing.
TTableFile ReadTableFile(const std::string& path);

// Sets a damaged table aside as PATH.damaged-DATE (never over another), so
// that nothing of it is lost; returns the line that says so, or why not.
// False when it could not be set aside.
bool SetTableAside(const std::string& path, const TTableFile& read, std::string& said);

// The scores waiting at path (a table of its own); none when there is no
// such file, or it cannot be read.
std::vector<TScoreEntry> ReadWaitingScores(const std::string& path);
// Adds scores to those waiting at path. False with the reason.
bool AddWaitingScores(const std::string& path, const std::vector<TScoreEntry>& scores, std::string& error);
