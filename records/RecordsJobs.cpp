// What the records' worker does: every write, sync and rename of the
// player's records (Records.h says why it is done here and nowhere else).
#include <algorithm>
#include <iterator>

#include "devices/Platform.h"
#include "records/KeptFiles.h"
#include "records/Records.h"

namespace {

const char* const NoFolder = "the system names no folder for the player's data: games are not kept";

}  // namespace

std::string TPlayerRecords::In(const char* name) const { return Utf8Of(PathOf(folder) / name); }

// The table brought up to date under the records' lock: read, a damaged one
// set aside, the scores waiting entered, written whole when it changed; then
// the kept games pruned to the bounds, against that table.
void TPlayerRecords::Settle(TRecordFile& lock) {
  if (folder.empty()) return;
  // Only games whose files have their last names: the table names them.
  std::vector<TWaiting> now;
  {
    std::lock_guard<std::mutex> lock(mutex);
    std::copy_if(waiting.begin(), waiting.end(), std::back_inserter(now), [](const TWaiting& w) { return w.Closed; });
  }
  const std::string tablePath = In("scores.txt"), waitingPath = In("scores-waiting.txt");
  TTableFile read = ReadTableFile(tablePath);
  std::vector<TScoreEntry> kept = ReadWaitingScores(waitingPath);
  const bool write = !now.empty() || !kept.empty() || read.State == TTableFile::Damaged;
  const auto removable = [&](const TScoreTable& table) {
    const auto files = ListKeptFiles(ReplaysFolder());
    const auto keeping = KeepingOf(files, table, keep);
    return std::any_of(keeping.begin(), keeping.end(), [](const TKeeping& k) { return k.Removed(); });
  };
  std::string error;
  if (lock.IsOpen() || write || !read.Writable() || removable(read.Table)) {
    // One program at a time reads, changes and writes: the records' lock,
    // and the table read again under it. A table that could not be read is
    // read again under it too: another program may have been writing it.
    if (!lock.IsOpen() && !LockRecords(lock, error)) {
      Say({In("records.lock") + ": the best scores cannot be written (" + error + "); this run's scores wait for it",
           "BEST SCORES NOT SAVED", "table-write"});
      return;
    }
    read = ReadTableFile(tablePath);
    kept = ReadWaitingScores(waitingPath);
  }
  if (read.State == TTableFile::Unreadable) {
    // Never written over: what this run scores waits beside it.
    std::string note = "it is left as it is";
    if (!now.empty()) {
      std::vector<TScoreEntry> scores;
      for (const TWaiting& w : now) scores.push_back(w.Entry);
      note += AddWaitingScores(waitingPath, scores, error)
                  ? "; this run's scores wait in " + waitingPath + " to enter it once it can be read"
                  : "; this run's scores wait in memory only (" + error + ")";
    }
    Say({read.Problem + "; " + note, "BEST SCORES UNREADABLE", "table-read"});
    return;
  }
  TScoreTable table = read.Table;
  if (read.State == TTableFile::Damaged) {
    std::string said;
    const bool aside = SetTableAside(tablePath, read, said);
    Say({said, "BEST SCORES DAMAGED", ""});
    // What is not set aside is not written over either.
    if (!aside) return;
  }
  for (const TScoreEntry& e : kept) table.Enter(e);
  for (const TWaiting& w : now) table.Enter(w.Entry);
  if (write && (table.Entries != read.Table.Entries || read.State == TTableFile::Damaged) &&
      !ReplaceWholeFile(tablePath, FormatScoreTable(table), error)) {
    Say({tablePath + ": the best scores cannot be written (" + error + "); this run's scores wait for it",
         "BEST SCORES NOT SAVED", "table-write"});
    return;
  }
  if (!kept.empty()) RemoveRecordFile(waitingPath, error);
  {
    std::lock_guard<std::mutex> hold(mutex);
    disk = table;
    std::erase_if(waiting, [&](const TWaiting& w) {
      return std::any_of(now.begin(), now.end(), [&](const TWaiting& n) { return n.Game == w.Game; });
    });
    shown = Shown();
    ++changes;
  }
  if (lock.IsOpen()) Prune(table);
}

bool TPlayerRecords::LockRecords(TRecordFile& lock, std::string& error) const {
  return MakeRecordFolder(folder, error) && lock.OpenToAppend(In("records.lock"), error) && lock.Lock(error);
}

// The rest of the kept games, oldest first: none among the best, nor among
// the last N, nor under way.
void TPlayerRecords::Prune(const TScoreTable& table) {
  const auto files = ListKeptFiles(ReplaysFolder());
  const auto keeping = KeepingOf(files, table, keep);
  std::string error;
  for (std::size_t i = 0; i < files.size(); ++i)
    if (keeping[i].Removed()) RemoveRecordFile(ReplayPath(files[i].Name), error);
}

void TPlayerRecords::OpenGame(TGameId id, std::string stem, const std::string& head) {
  TOpenGame& g = open[id];
  g.Failed = true;
  if (folder.empty()) return Say({NoFolder, "GAMES NOT KEPT", "folder"});
  const std::string dir = ReplaysFolder();
  std::string error;
  bool taken = true;
  if (MakeRecordFolder(dir, error)) {
    // The name is taken by making the file: a second program that started
    // a game in the same second takes the next.
    for (int n = 1; taken && n < 1000; ++n) {
      g.Stem = NthName(stem, n);
      g.Name = g.Stem + ".part.replay";
      if (g.File.CreateNew(ReplayPath(g.Name), taken, error)) break;
    }
  }
  // Locked before the head is written: a program starting now never takes
  // it for a game cut short.
  if (!g.File.IsOpen() || !g.File.Lock(error) || !g.File.Append(head, error) || !g.File.Sync(error)) {
    g.File.Close();
    return Say({(g.Name.empty() ? dir : ReplayPath(g.Name)) + ": cannot be written (" + error +
                    "); the game goes on, but its replay is not kept",
                "REPLAY NOT KEPT", "replay"});
  }
  SyncFolder(dir);  // the new name lasts through a power cut
  g.Failed = false;
}

void TPlayerRecords::Append(TGameId id, const std::string& lines) {
  TOpenGame& g = open[id];
  if (g.Failed || !g.File.IsOpen()) return;
  std::string error;
  if (g.File.Append(lines, error) && g.File.Sync(error)) return;
  g.Failed = true;
  Say({ReplayPath(g.Name) + ": cannot be written (" + error + "); the game goes on, but its replay stops here",
       "REPLAY NOT KEPT", "replay"});
}

void TPlayerRecords::CloseGame(TGameId id, const TScoreEntry& entry, bool ranks, bool cut) {
  TOpenGame g = std::move(open[id]);
  open.erase(id);
  std::string error, name = entry.Replay;
  // Renamed and entered under the records' lock: no program prunes a game
  // that has its last name but is not yet among the best.
  TRecordFile lock;
  if (g.File.IsOpen() && !folder.empty()) LockRecords(lock, error);
  if (g.File.IsOpen()) {
    if (!g.Failed && !g.File.Sync(error))
      Say({ReplayPath(g.Name) + ": cannot be written (" + error + "); its replay may end early", "REPLAY NOT KEPT",
           "replay"});
    // Renamed while it is still held, so that no program starting now
    // takes it for a game cut short.
    const std::string score = std::string("_").append(std::to_string(entry.Score));
    bool taken = true, renamed = false;
    for (int n = 1; taken && !renamed && n < 1000; ++n) {
      name = NthName(g.Stem + score, n) + ".replay";
      renamed = RenameOpenToNew(g.File, ReplayPath(g.Name), ReplayPath(name), taken, error);
    }
    g.File.Close();
    if (!renamed) {
      Say({ReplayPath(g.Name) + ": cannot be renamed (" + error + "); the game is kept under that name",
           "REPLAY NOT RENAMED", "rename"});
      name = g.Name;
    }
  }
  Closed(id, name);
  Settle(lock);
  if (cut) {
    std::lock_guard<std::mutex> hold(mutex);
    const int place = ranks ? disk.PlaceOf(name) : 0;
    troubles.push_back({ReplayPath(g.Name) + ": a game cut short (its program was stopped) is kept as " + name +
                            ": score " + std::to_string(entry.Score) + " in " + GameLength(entry.Frames) +
                            (place ? ", " + PlaceText(place) + " best" : ""),
                        "GAME CUT SHORT KEPT", ""});
  }
}

void TPlayerRecords::Closed(TGameId id, const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex);
  for (TWaiting& w : waiting)
    if (w.Game == id) {
      w.Entry.Replay = name;
      w.Closed = true;
    }
  shown = Shown();
  ++changes;
}
