// The games waiting for the board: their files' text, and the records'
// worker's jobs that make, take and remove them (Records.h).
#include "records/BoardQueue.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <memory>

#include "devices/Platform.h"
#include "records/RecordTime.h"
#include "records/Records.h"

namespace {

constexpr const char* Head = "zephra-board-waiting 1\n";
constexpr const char* Suffix = ".waiting";

// A kept game's name without its ending: STEM_SCORE.
std::string StemOf(std::string name) {
  for (const char* end : {".replay", ".part"})
    if (name.ends_with(end)) name.resize(name.size() - std::string(end).size());
  return name;
}

// The line after key in text at from, moving from past it; false when the
// line there is not key's.
bool Line(const std::string& text, std::size_t& from, const std::string& key, std::string& value) {
  const std::size_t end = text.find('\n', from);
  if (end == std::string::npos || text.compare(from, key.size() + 1, key + " ") != 0) return false;
  value = text.substr(from + key.size() + 1, end - from - key.size() - 1);
  from = end + 1;
  return true;
}

}  // namespace

// The replay's length rides in the head, so that a file cut short (a crash
// while it was made) is known and never sent as a shorter game.
std::string FormatWaitingGame(const TWaitingGame& game) {
  return std::string(Head) + "name " + game.Name + "\nbytes " + std::to_string(game.Replay.size()) + "\n\n" +
         game.Replay;
}

bool ParseWaitingGame(const std::string& text, TWaitingGame& game, std::string& why) {
  std::size_t at = std::string(Head).size();
  std::string name, bytes;
  if (text.compare(0, at, Head) != 0) {
    why = "not a game waiting for the board (its first line is not '" + std::string(Head, at - 1) + "')";
    return false;
  }
  if (!Line(text, at, "name", name) || !Line(text, at, "bytes", bytes) || at >= text.size() || text[at] != '\n' ||
      bytes.empty() || bytes.find_first_not_of("0123456789") != std::string::npos || bytes.size() > 12) {
    why = "its head is not 'name NAME', 'bytes N' and a blank line";
    return false;
  }
  ++at;
  if (text.size() - at != std::stoull(bytes)) {
    why = "cut short: it holds " + std::to_string(text.size() - at) + " bytes of its replay's " + bytes;
    return false;
  }
  game.Name = name;
  game.Replay = text.substr(at);
  return true;
}

std::vector<std::string> ListWaitingFiles(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(PathOf(folder), ec)) {
    const std::string name = Utf8Of(entry.path().filename());
    if (name.size() > std::string(Suffix).size() && name.ends_with(Suffix) && entry.is_regular_file(ec))
      names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string TPlayerRecords::WaitingFolder() const { return In("board-waiting"); }

void TPlayerRecords::WaitForBoard(TWaitingGame game, std::function<void(TWaitingGame)> then) {
  worker.Post([this, game = std::move(game), then = std::move(then)]() mutable {
    const std::string dir = WaitingFolder();
    const std::string base = StemOf(game.File);
    TRecordFile file;
    std::string error;
    bool taken = true, made = false;
    if (!folder.empty() && MakeRecordFolder(dir, error))
      for (int n = 1; taken && !made && n < 1000; ++n) {
        game.File = NthName(base, n) + Suffix;
        made = file.CreateNew(Utf8Of(PathOf(dir) / PathOf(game.File)), taken, error);
      }
    if (!made) game.File.clear();
    // Held before it is written: no other program sends it half made.
    if (!made || !file.Lock(error) || !file.Append(FormatWaitingGame(game), error) || !file.Sync(error)) {
      std::string ignored;
      file.Close();
      if (made) RemoveRecordFile(Utf8Of(PathOf(dir) / PathOf(game.File)), ignored);
      game.File.clear();
      Say({(folder.empty() ? std::string("the system names no folder for the player's data") : dir) +
               ": a game for the board cannot be kept (" + error + "); it is sent now or never",
           "BOARD GAME NOT KEPT", "board-keep"});
      return then(std::move(game));
    }
    SyncFolder(dir);
    held[game.File] = std::move(file);
    then(std::move(game));
  });
}

void TPlayerRecords::TakeWaiting(std::function<void(std::vector<TWaitingGame>)> then) {
  worker.Post([this, then = std::move(then)] {
    std::vector<TWaitingGame> games;
    const std::string dir = WaitingFolder();
    for (const std::string& name : folder.empty() ? std::vector<std::string>{} : ListWaitingFiles(dir)) {
      if (held.count(name)) continue;
      const std::string path = Utf8Of(PathOf(dir) / PathOf(name));
      TRecordFile file;
      std::string text, error, why;
      // Held by another program: that one sends it.
      if (!file.OpenToRead(path, error) || !file.TryLock() || !file.ReadAll(text, error)) continue;
      TWaitingGame game;
      game.File = name;
      if (!ParseWaitingGame(text, game, why)) {
        // Set aside, never lost: its game is among the kept ones anyway.
        bool taken = true, aside = false;
        std::string to;
        for (int n = 1; taken && !aside && n < 1000; ++n) {
          to = NthName(path + ".damaged-" + UtcStem(std::time(nullptr)), n);
          aside = RenameOpenToNew(file, path, to, taken, error);
        }
        Say({path + ": " + why + "; " +
                 (aside ? "set aside as " + Utf8Of(PathOf(to).filename()) : "left as it is (" + error + ")"),
             "BOARD GAME DAMAGED", ""});
        continue;
      }
      held[name] = std::move(file);
      games.push_back(std::move(game));
    }
    then(std::move(games));
  });
}

void TPlayerRecords::DoneWaiting(const std::string& file) {
  if (file.empty()) return;  // sent from memory alone
  worker.Post([this, file] {
    // Let go of first: Windows removes no open file.
    held.erase(file);
    std::string error;
    if (!RemoveRecordFile(Utf8Of(PathOf(WaitingFolder()) / PathOf(file)), error))
      Say({Utf8Of(PathOf(WaitingFolder()) / PathOf(file)) + ": cannot be removed (" + error +
               "); it is sent again, and the board keeps it once",
           "", "board-remove"});
    SyncFolder(WaitingFolder());
  });
}
