#include "records/Records.h"

#include <algorithm>
#include <memory>

#include "devices/Platform.h"
#include "records/KeptFiles.h"

TPlayerRecords::TPlayerRecords(std::string folderOf, int keepGames, TWorkerPlace place)
    : folder(std::move(folderOf)), keep(keepGames), worker(std::move(place)) {
  worker.Post([this] {
    TRecordFile lock;
    Settle(lock);
  });
}

TPlayerRecords::~TPlayerRecords() { worker.Drain(); }

std::string TPlayerRecords::ReplaysFolder() const { return Utf8Of(PathOf(folder) / "replays"); }

std::string TPlayerRecords::ReplayPath(const std::string& name) const {
  return Utf8Of(PathOf(ReplaysFolder()) / PathOf(name));
}

void TPlayerRecords::Poll() {
  worker.RunHere();
  std::vector<TTrouble> now;
  {
    std::lock_guard<std::mutex> lock(mutex);
    now.swap(troubles);
  }
  for (TTrouble& t : now) {
    if (!t.Once.empty()) {
      if (std::find(said.begin(), said.end(), t.Once) != said.end()) continue;
      said.push_back(t.Once);
    }
    if (OnTrouble) OnTrouble(t);
    else WarnOnStandardError(t.Line);
  }
}

TScoreTable TPlayerRecords::Table() const {
  std::lock_guard<std::mutex> lock(mutex);
  return shown;
}

std::uint64_t TPlayerRecords::Changes() const {
  std::lock_guard<std::mutex> lock(mutex);
  return changes;
}

TScoreTable TPlayerRecords::Shown() const {
  TScoreTable out = disk;
  for (const TWaiting& w : waiting) out.Enter(w.Entry);
  return out;
}

TPlayerRecords::TGameId TPlayerRecords::StartGame(const std::string& stem, std::string head) {
  const TGameId id = nextGame++;
  worker.Post([this, id, stem, head = std::move(head)] { OpenGame(id, stem, head); });
  return id;
}

void TPlayerRecords::WriteGame(TGameId game, std::string lines) {
  worker.Post([this, game, lines = std::move(lines)] { Append(game, lines); });
}

int TPlayerRecords::EndGame(TGameId game, const TScoreEntry& entry, bool ranks) {
  return End(game, entry, ranks, false);
}

int TPlayerRecords::FinishCutGame(TRecordFile file, const std::string& partName, const TScoreEntry& entry,
                                  bool ranks) {
  const TGameId id = nextGame++;
  // Held locked until it is renamed: no other program takes it meanwhile.
  auto held = std::make_shared<TRecordFile>(std::move(file));
  worker.Post([this, id, held, partName] {
    TOpenGame& g = open[id];
    g.File = std::move(*held);
    g.Stem = KeptFileOf(partName).Stem;
    g.Name = partName;
    g.Failed = true;  // open to be read: nothing more is written to it
  });
  return End(id, entry, ranks, true);
}

int TPlayerRecords::End(TGameId game, const TScoreEntry& entry, bool ranks, bool cut) {
  int place = 0;
  if (ranks) {
    std::lock_guard<std::mutex> lock(mutex);
    waiting.push_back({game, entry, false});
    shown = Shown();
    ++changes;
    place = shown.PlaceOf(entry.Replay);
  }
  worker.Post([this, game, entry, ranks, cut] { CloseGame(game, entry, ranks, cut); });
  return place;
}

void TPlayerRecords::Flush() { worker.Drain(); }

void TPlayerRecords::Say(TTrouble trouble) {
  std::lock_guard<std::mutex> lock(mutex);
  troubles.push_back(std::move(trouble));
}

TRecordsRead ReadRecords(const std::string& folder, int keepGames) {
  TRecordsRead out;
  out.TablePath = Utf8Of(PathOf(folder) / "scores.txt");
  out.Table = ReadTableFile(out.TablePath);
  for (const TScoreEntry& e : ReadWaitingScores(Utf8Of(PathOf(folder) / "scores-waiting.txt")))
    out.Table.Table.Enter(e);
  out.ReplaysFolder = Utf8Of(PathOf(folder) / "replays");
  out.Kept = ListKeptFiles(out.ReplaysFolder);
  out.Keeping = KeepingOf(out.Kept, out.Table.Table, keepGames);
  // Nothing is pruned against a table that cannot be read.
  if (out.Table.State == TTableFile::Unreadable)
    for (TKeeping& k : out.Keeping) k.Always = true;
  return out;
}
