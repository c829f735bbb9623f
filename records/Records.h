// The player's records, with one owner: the kept games (replays/) and the
// table of the best scores (scores.txt) in the player's data folder. The
// game, the title's table and the page read them from here, held in memory
// once read; every write, sync and rename is done by the records' worker,
// never by the game's thread.
//
// Safe with other copies of the game on the same records: each change of
// the table is read, merged and written under the records' lock
// (records.lock), so that the table is always the best of every score any
// of them entered; a game's file name is taken by exclusive creation, and a
// game under way holds a lock on its own file. A table that cannot be read
// is left as it is, and said so once; the scores wait (in memory, and in
// scores-waiting.txt when that can be written) until it reads again. A
// damaged table is set aside, and what could be read of it kept.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "records/BoardQueue.h"
#include "records/KeptFiles.h"
#include "records/RecordFiles.h"
#include "records/RecordsWorker.h"
#include "records/ScoreFile.h"
#include "records/ScoreTable.h"

// Something the player should hear of: a line for standard error, and a
// short word for over the window; said once a run for each Once that is
// not empty.
struct TTrouble {
  std::string Line;
  std::string Word;
  std::string Once;
};

class TPlayerRecords {
 public:
  // The records in folder (empty when the system names none: then nothing
  // is kept, and that is said once), keeping the last keepGames games besides
  // the best. The worker reads them at once.
  TPlayerRecords(std::string folder, int keepGames, TWorkerPlace place = {});
  // Everything asked of the worker is done (on the disk) before it goes.
  ~TPlayerRecords();
  TPlayerRecords(const TPlayerRecords&) = delete;
  TPlayerRecords& operator=(const TPlayerRecords&) = delete;

  const std::string& Folder() const { return folder; }
  std::string ReplaysFolder() const;
  std::string ReplayPath(const std::string& name) const;

  // On the game's thread, often: what the worker has to say, through
  // OnTrouble (standard error when unset); in the page, the worker's jobs.
  void Poll();
  std::function<void(const TTrouble&)> OnTrouble;

  // The best scores as they stand, this run's games in them.
  TScoreTable Table() const;
  // Counts the changes of Table: read again when it moves.
  std::uint64_t Changes() const;

  // A game's replay: its file is made as stem.part.replay (stem-2 ... when
  // another program took that name), with the head; the lines follow as
  // they come. When it ends it is renamed stem_SCORE.replay; entry, a game
  // that ranks (a straight game that scored), enters the table. Returns the
  // place it takes now, 0 when none.
  using TGameId = std::uint64_t;
  TGameId StartGame(const std::string& stem, std::string head);
  void WriteGame(TGameId game, std::string lines);
  int EndGame(TGameId game, const TScoreEntry& entry, bool ranks);
  // A game cut short by a killed program, its file held (locked) in file:
  // it is renamed and entered as one that ended, with one line that says so.
  int FinishCutGame(TRecordFile file, const std::string& partName, const TScoreEntry& entry, bool ranks);

  // The games waiting for the board (BoardQueue.h). Each then runs once,
  // on the worker (in the page, on its loop). A game is kept to wait and
  // held by this program: then has it, its File empty when it could not be
  // kept (said once).
  void WaitForBoard(TWaitingGame game, std::function<void(TWaitingGame)> then);
  // The games waiting that no other program holds, held from now on.
  void TakeWaiting(std::function<void(std::vector<TWaitingGame>)> then);
  // The board has answered for it: it waits no longer.
  void DoneWaiting(const std::string& file);
  std::string WaitingFolder() const;

  // Waits until the worker has done all that was asked (tests; the end).
  void Flush();

 private:
  struct TOpenGame {
    TRecordFile File;
    std::string Stem, Name;
    bool Failed = false;  // nothing more is written to it
  };
  struct TWaiting {
    TGameId Game;
    TScoreEntry Entry;
    bool Closed = false;  // its file renamed: Entry names it
  };

  int End(TGameId game, const TScoreEntry& entry, bool ranks, bool cut);
  std::string In(const char* name) const;

  // The worker's jobs (RecordsJobs.cpp).
  // The table and the bounds, under the records' lock (taken here unless
  // lock holds it already).
  void Settle(TRecordFile& lock);
  bool LockRecords(TRecordFile& lock, std::string& error) const;
  void OpenGame(TGameId id, std::string stem, const std::string& head);
  void Append(TGameId id, const std::string& lines);
  void CloseGame(TGameId id, const TScoreEntry& entry, bool ranks, bool cut);
  void Prune(const TScoreTable& table);
  void Closed(TGameId id, const std::string& name);
  void Say(TTrouble trouble);
  TScoreTable Shown() const;  // with the mutex held

  const std::string folder;
  const int keep;

  // Shared by the game's thread and the worker, under mutex; the worker
  // holds it only to hand its results over, never while it writes.
  mutable std::mutex mutex;
  TScoreTable disk;                // as last read or written
  std::vector<TWaiting> waiting;   // this run's ranked games not yet in the file
  std::vector<TTrouble> troubles;  // not yet said
  TScoreTable shown;               // disk with waiting entered
  std::uint64_t changes = 0;

  // The game's thread's own.
  TGameId nextGame = 1;
  std::vector<std::string> said;

  // The worker's own.
  std::map<TGameId, TOpenGame> open;
  std::map<std::string, TRecordFile> held;  // games for the board this program sends

  // Last, so that it finishes its jobs while all they use is still there.
  TRecordsWorker worker;
};

// What the player's records in folder hold, read and never written
// (zephra --scores, --replays): the table with the scores that wait to
// enter it, and the kept games with why each is kept.
struct TRecordsRead {
  std::string TablePath;
  TTableFile Table;
  std::string ReplaysFolder;
  std::vector<TKeptFile> Kept;
  std::vector<TKeeping> Keeping;
};
TRecordsRead ReadRecords(const std::string& folder, int keepGames);
