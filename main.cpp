// Zephra: program entry. Started bare, it opens the game's window and
// plays. The options (see --help) drive replays, traces and tests.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/Platform.h"
#include "devices/Random.h"
#include "devices/Settings.h"
#include "devices/events/ProgramEntry.h"
#include "devices/video/GlProbe.h"
#include "records/Records.h"
#include "platform/Platform.h"
#include "replays/Replay.h"
#include "session/Options.h"
#include "session/Session.h"
#include "shell/Practice.h"
#include "shell/UnitForm.h"
#include "submit/SubmitCommand.h"
#include "traces/ExportAssets.h"

namespace {

int ExportAll(const std::string& dir) {
  TLibraries libraries;
  TDXImageList list1, list2;
  TDXWaveList waves;
  LoadImageList1(list1);
  LoadImageList2(list2);
  LoadWaveList1(waves);
  ExportAssets(dir, list1, list2, waves);
  return 0;
}

int PrintPractice(std::uint32_t seed) {
  RandomGenerator.SetSeed(seed);
  const auto points = FindPracticePoints(BuildStage());
  for (std::size_t n = 0; n < points.size(); ++n) {
    const TPracticePoint& p = points[n];
    std::string meets;
    for (const auto& m : p.Meets) meets += (meets.empty() ? "" : ", ") + m;
    std::printf("%zu %s: line %d, after %lld frames; meets %s; volley of %d\n", n + 1, p.Name.c_str(), p.Line,
                static_cast<long long>(p.Frames), meets.c_str(), VolleyShots(p.DefaultLevel()));
  }
  return 0;
}

// zephra --scores, --replays: what is kept for the player, read only (the
// game itself sets a damaged table aside, and prunes the kept games).
int ShowKept(const TOptions& o, int keepGames) {
  const std::string folder = DataFolder();
  if (folder.empty()) {
    std::fprintf(stderr, "zephra: the system names no folder for the player's data\n");
    return 1;
  }
  const TRecordsRead kept = ReadRecords(folder, keepGames);
  if (o.Scores) {
    const TTableFile& t = kept.Table;
    if (t.State == TTableFile::Unreadable) {
      std::fprintf(stderr, "zephra: %s\n", t.Problem.c_str());
      return 1;
    }
    if (t.State == TTableFile::Damaged)
      std::fprintf(stderr, "zephra: %s; the game sets it aside when it next runs\n", t.Problem.c_str());
    if (t.Table.Entries.empty())
      std::printf("No best scores yet (%s): every game played that scores enters them.\n", kept.TablePath.c_str());
    else std::printf("Best scores (%s):\n%s", kept.TablePath.c_str(), ShowScoreTable(t.Table).c_str());
  }
  if (o.Replays) {
    if (kept.Kept.empty()) std::fprintf(stderr, "zephra: no replays kept yet in %s\n", kept.ReplaysFolder.c_str());
    // The path, a tab, why it is kept: the path alone is the line's first field.
    for (std::size_t i = 0; i < kept.Kept.size(); ++i)
      std::printf("%s\t%s\n", Utf8Of(PathOf(kept.ReplaysFolder) / PathOf(kept.Kept[i].Name)).c_str(),
                  KeepingText(kept.Kept[i], kept.Keeping[i], keepGames).c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (RunAsGlProbe(argc, argv)) return 0;
  PrepareStandardStreams();
  TOptions options;
  TReplay replay;
  try {
    options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!options.Replay.empty()) replay = ReadReplay(options.Replay);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zephra: %s\n", e.what());
    return 2;
  }
  if (options.Help) {
    // The keys as the player has them; what is wrong in the file is said as
    // a game's start says it.
    std::fputs(UsageText(ReadSettings(stderr).Settings, SettingsWhere(), SettingsPlace()).c_str(), stdout);
    return 0;
  }
  if (options.Version) {
    std::puts(VersionText);
    return 0;
  }
  if (options.Scores || options.Replays)
    return ShowKept(options, ReadSettings(stderr).Settings.KeepGames);
  if (!options.Submit.empty())
    return SubmitReplay(options.Submit, options.Name, ReadSettings(stderr).Settings, SettingsWhere(), SendToBoardNow);
  if (replay.CutShort)
    std::fprintf(stderr, "zephra: %s: the recording was cut short; its last, unfinished line is left out\n",
                 options.Replay.c_str());
  const std::uint32_t seed = options.Seed ? *options.Seed : replay.Seed ? *replay.Seed : ClockSeed();
  if (options.PrintStage) {
    RandomGenerator.SetSeed(seed);
    for (const std::string& line : BuildStage()) std::puts(line.c_str());
    return 0;
  }
  if (options.PrintPractice) return PrintPractice(seed);
  std::optional<TPractice> practice;
  try {
    practice = PracticeOf(options, replay, seed);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zephra: %s\n", e.what());
    return 2;
  }
  if (!options.Headless && options.ExportAssets.empty() && !ScreenExpected()) {
    std::fputs("zephra: no display to open a window on; --headless runs without one\n", stderr);
    return 2;
  }
  // The player's keys, auto-fire and the picture's turn, for a window (a
  // replay watched there takes the keys around the game and the turn).
  const TStoredSettings stored =
      options.Headless || !options.ExportAssets.empty() ? TStoredSettings{} : ReadSettings(stderr);
  int status = 1;
  try {
    if (!options.ExportAssets.empty()) return ExportAll(options.ExportAssets);
    const TReplay* replayed = options.Replay.empty() ? nullptr : &replay;
    status = Drive(std::make_unique<TSession>(options, replayed, seed, practice, stored.Settings, stored.Problems,
                                              SessionHost()));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zephra: %s\n", e.what());
    status = 1;
  }
  return status;
}
