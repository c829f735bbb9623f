// The desktop's settings file written back: each change the player makes
// on the options screen is a job of a worker of the records' kind
// (records/RecordsWorker.h), which reads the file again, sets the lines
// changed and replaces it whole through a temporary of its own name and a
// rename (records/RecordFiles.h), so that a crash leaves the old file or
// the new one, and the game's thread never waits on the disk. A line the
// player edited by hand meanwhile keeps the player's edit, unless it is one
// the game has just changed.
#include <memory>
#include <mutex>

#include "devices/Platform.h"
#include "platform/Platform.h"
#include "records/RecordFiles.h"
#include "records/RecordsWorker.h"
#include "records/ScoreTable.h"

namespace {

class TSettingsFile {
 public:
  explicit TSettingsFile(std::string path) : path(std::move(path)) {}

  void Save(const TSettings& settings, const std::vector<std::string>& names) {
    worker.Post([this, settings, names] { Write(settings, names); });
  }
  std::string Trouble() {
    std::lock_guard<std::mutex> lock(mutex);
    return trouble;
  }

 private:
  void Write(const TSettings& settings, const std::vector<std::string>& names) {
    std::string text, error;
    const std::string folder = Utf8Of(PathOf(path).parent_path());
    const TReadResult read = ReadRecordFile(path, text, error);
    // A file that is there but cannot be read is never written over.
    const bool written = read != TReadResult::Failed && MakeRecordFolder(folder, error) &&
                         ReplaceWholeFile(path, RewriteSettings(text, settings, names), error);
    std::lock_guard<std::mutex> lock(mutex);
    if (written) {
      trouble.clear();
      return;
    }
    if (trouble.empty()) WarnOnStandardError(path + ": the settings cannot be written (" + error + ")");
    trouble = error.empty() ? "cannot be written" : error;
  }

  const std::string path;
  std::mutex mutex;
  std::string trouble;
  TRecordsWorker worker;  // last: its jobs are done before the rest goes
};

}  // namespace

void AddSettingsStore(TSessionHost& host) {
  const std::string path = SettingsWhere();
  if (path.empty()) return;
  auto file = std::make_shared<TSettingsFile>(path);
  host.SaveSettings = [file](const TSettings& s, const std::vector<std::string>& names) { file->Save(s, names); };
  host.SettingsTrouble = [file] { return file->Trouble(); };
}
