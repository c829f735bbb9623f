#include "records/ScoreFile.h"

#include <ctime>

#include "devices/Platform.h"
#include "records/RecordFiles.h"
#include "records/RecordTime.h"

TTableFile ReadTableFile(const std::string& path) {
  TTableFile out;
  std::string text, error;
  const TReadResult read = ReadRecordFile(path, text, error);
  if (read == TReadResult::Missing) return out;
  if (read == TReadResult::Failed) {
    out.State = TTableFile::Unreadable;
    out.Problem = path + ": the best scores cannot be read (" + error + ")";
    return out;
  }
  TScoreText parsed = ParseScoreTable(text);
  if (parsed.Version) {
    out.State = TTableFile::Unreadable;
    out.Problem = path + ": the best scores cannot be read (" + parsed.What + ")";
    return out;
  }
  out.Table = std::move(parsed.Table);
  out.State = parsed.BadLine ? TTableFile::Damaged : TTableFile::Fine;
  if (parsed.BadLine)
    out.Problem = path + ":" + std::to_string(parsed.BadLine) + ": the best scores are damaged (" + parsed.What +
                  "); " + std::to_string(out.Table.Entries.size()) + " of its scores read";
  return out;
}

bool SetTableAside(const std::string& path, const TTableFile& read, std::string& said) {
  const std::string stamp = path + ".damaged-" + UtcStem(std::time(nullptr));
  std::string error;
  bool taken = true;
  for (int n = 1; taken && n < 1000; ++n) {
    const std::string aside = NthName(stamp, n);
    if (RenameToNew(path, aside, taken, error)) {
      said = read.Problem + "; set aside as " + Utf8Of(PathOf(aside).filename());
      return true;
    }
  }
  said = read.Problem + "; it cannot be set aside (" + error + ")";
  return false;
}

std::vector<TScoreEntry> ReadWaitingScores(const std::string& path) {
  std::string text, error;
  if (ReadRecordFile(path, text, error) != TReadResult::Read) return {};
  return ParseScoreTable(text).Table.Entries;
}

bool AddWaitingScores(const std::string& path, const std::vector<TScoreEntry>& scores, std::string& error) {
  // Only the best ten of them could ever enter a table of ten: that is all
  // that needs to wait.
  TScoreTable waiting{ReadWaitingScores(path)};
  for (const TScoreEntry& e : scores) waiting.Enter(e);
  return ReplaceWholeFile(path, FormatScoreTable(waiting), error);
}
