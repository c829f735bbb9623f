// The games a keeper keeps as they are played: each by itself in its file,
// playing to the frames of the whole run, its score among the best; a game
// cut short by a killed program finished at the next start; a practice
// game, a game without a point and a folder that cannot be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "devices/sound/HeadlessSound.h"
#include "devices/video/HeadlessDisplay.h"
#include "records/CutGames.h"
#include "records/KeptGames.h"
#include "records/RecordTime.h"
#include "records/Records.h"
#include "replays/ReplaySeek.h"
#include "tests/Play.h"
#include "tests/TempFiles.h"
#include "traces/Trace.h"

namespace fs = std::filesystem;

namespace {

// The headless devices a run is made on.
struct Devices {
  TFontLibrary fonts;
  THeadlessDisplay display{fonts};
  THeadlessSound sound{true};
};

// A run of replay with a keeper attached as the program attaches it,
// keeping into the records; the trace lines of its frames, hashed.
struct KeptRun {
  std::vector<std::size_t> lines;
  std::vector<std::uint8_t> states;
  std::vector<std::int32_t> scores;
  std::vector<TKeptGame> ended;
};

KeptRun PlayKeeping(const TReplay& replay, TPlayerRecords& records, bool practice, std::uint64_t frames = UINT64_MAX,
                    bool finish = true) {
  Devices d;
  KeptRun out;
  TReplayPosition run(replay, *replay.Seed, d.display, d.sound);
  // The wall clock as the live game's: a tick's lag later at each tick.
  TReplayBatch::TClock::time_point wall{};
  TGameKeeper keeper(run.Form(), records, *replay.Seed, "zephra test", [&] { return wall; });
  keeper.Follow(&run.Form().Lifecycle);
  if (practice) keeper.Practice = TReplayPractice{"start", 1};
  keeper.OnGameEnded = [&](const TKeptGame& game) { out.ended.push_back(game); };
  run.OnFrame = [&](std::uint64_t frame) {
    out.lines.push_back(std::hash<std::string>()(TraceLine(run.Form(), frame, d.sound.TakeStarted(), true)));
    out.states.push_back(GameState);
    out.scores.push_back(Score);
  };
  run.Form().OnTick = [&](int lag, bool drawable) {
    wall += std::chrono::milliseconds(lag);
    if (drawable) keeper.Tick(lag, run.Held());
  };
  while (!run.Ended() && run.Frame() < frames) run.RunTo(run.Frame() + 1);
  if (finish) keeper.Finish();
  records.Flush();
  return out;
}

// The trace lines of a replay file played by itself, and its first frame;
// in one go, so undrawn but for its last frame, where the run it is compared
// with drew each.
std::vector<std::size_t> PlayFile(const std::string& path, std::uint64_t& first) {
  const TReplay replay = ReadReplay(path);
  Devices d;
  std::vector<std::size_t> lines;
  TReplayPosition run(replay, *replay.Seed, d.display, d.sound);
  first = run.Frame() + 1;
  run.OnFrame = [&](std::uint64_t frame) {
    lines.push_back(std::hash<std::string>()(TraceLine(run.Form(), frame, d.sound.TakeStarted(), true)));
  };
  run.RunTo(UINT64_MAX);
  return lines;
}

std::vector<std::string> Kept(const fs::path& data) {
  std::vector<std::string> out;
  for (const TKeptFile& f : ListKeptFiles((data / "replays").string())) out.push_back(f.Name);
  return out;
}

// Records with what they said.
struct Records {
  explicit Records(const fs::path& data) : records(data.string(), 100) {
    records.OnTrouble = [this](const TTrouble& t) { said.push_back(t.Line); };
  }
  const std::vector<std::string>& Said() {
    records.Flush();
    records.Poll();
    return said;
  }
  TPlayerRecords records;
  std::vector<std::string> said;
};

TEST(KeptGames, EachGameIsKeptByItselfAndPlaysToTheSameFramesAsTheWholeRun) {
  TempFolder data;
  Records r(data.path);
  const TReplay replay = RandomPlay(7919, 14000);
  const KeptRun run = PlayKeeping(replay, r.records, false);
  EXPECT_EQ(r.Said(), std::vector<std::string>{});

  // The games of the run, as its trace shows them.
  struct Game {
    std::uint64_t first, last;
  };
  std::vector<Game> games;
  for (std::size_t i = 0; i < run.states.size(); ++i) {
    const bool playing = run.states[i] == gsPlay;
    if (playing && (i == 0 || run.states[i - 1] != gsPlay)) games.push_back({i + 1, run.states.size()});
    if (!playing && i > 0 && run.states[i - 1] == gsPlay) games.back().last = i + 1;
  }
  // Later games pick the run up where the earlier ones left it: the test
  // needs a few of them.
  ASSERT_GE(games.size(), 3u);
  ASSERT_EQ(run.ended.size(), games.size());
  ASSERT_EQ(Kept(data.path).size(), games.size());

  TScoreTable best;
  for (std::size_t g = 0; g < games.size(); ++g) {
    const TKeptGame& kept = run.ended[g];
    const std::int32_t score = run.scores[games[g].last - 1];
    SCOPED_TRACE("game " + std::to_string(g + 1) + ": " + kept.Name);
    EXPECT_EQ(kept.Entry.Score, score);
    EXPECT_EQ(kept.Entry.Frames, games[g].last - games[g].first + 1);
    EXPECT_EQ(kept.Entry.Replay, kept.Name);
    // YYYY-MM-DDTHHMMSSZ[-N]_SCORE.replay, its start in UTC.
    const TKeptFile file = KeptFileOf(kept.Name);
    EXPECT_TRUE(file.Started && kept.Name[10] == 'T' && kept.Name[17] == 'Z') << kept.Name;
    EXPECT_EQ(file.Score, score);
    const std::string path = r.records.ReplayPath(kept.Name);
    EXPECT_EQ(ReadFile(path), kept.Text);

    std::uint64_t first = 0;
    const auto lines = PlayFile(path, first);
    EXPECT_EQ(first, games[g].first);
    ASSERT_EQ(lines.size(), games[g].last - games[g].first + 1);
    for (std::size_t i = 0; i < lines.size(); ++i)
      ASSERT_EQ(lines[i], run.lines[games[g].first - 1 + i]) << "frame " << games[g].first + i;
    // A game without a point is kept, not ranked.
    EXPECT_EQ(kept.Place > 0, score > 0 && best.Enter(kept.Entry) > 0);
  }
  // The best scores hold those that scored, best first.
  EXPECT_EQ(ReadTableFile((data.path / "scores.txt").string()).Table.Entries, best.Entries);
  EXPECT_EQ(r.records.Table().Entries, best.Entries);
}

// The program dies in its first game: no Finish. Its file plays up to its
// last line; the next start plays it to there, names it with its score and
// enters it, in one line.
TEST(KeptGames, AGameCutShortIsFinishedAtTheNextStartWithTheScoreItReached) {
  TempFolder data;
  const TReplay replay = RandomPlay(31, 3000);
  KeptRun run;
  {
    Records r(data.path);
    run = PlayKeeping(replay, r.records, false, 2500, false);
  }
  const auto files = Kept(data.path);
  ASSERT_EQ(files.size(), 1u);
  ASSERT_TRUE(KeptFileOf(files[0]).Part) << files[0];
  const std::string part = (data.path / "replays" / files[0]).string();
  EXPECT_FALSE(fs::exists(data.path / "scores.txt"));
  std::uint64_t first = 0;
  const auto lines = PlayFile(part, first);
  ASSERT_GT(first, 1u);
  // Up to its last second: the ticks of a second make 63 frames at most.
  ASSERT_LE(lines.size(), 2500 - first + 1);
  ASSERT_GE(lines.size() + 64, 2500 - first + 1);
  EXPECT_TRUE(std::equal(lines.begin(), lines.end(), run.lines.begin() + static_cast<std::ptrdiff_t>(first - 1)));
  const std::int32_t score = run.scores[first - 1 + lines.size() - 1];
  ASSERT_GT(score, 0);

  Records next(data.path);
  Devices d;
  FinishCutGames(next.records, d.display, d.sound);
  const auto& said = next.Said();
  const std::string name = KeptFileOf(files[0]).Stem + "_" + std::to_string(score) + ".replay";
  EXPECT_EQ(Kept(data.path), std::vector<std::string>{name});
  ASSERT_EQ(said.size(), 1u) << said.back();
  EXPECT_EQ(said[0], part + ": a game cut short (its program was stopped) is kept as " + name + ": score " +
                         std::to_string(score) + " in " + GameLength(lines.size()) + ", 1st best");
  const TScoreTable table = ReadTableFile((data.path / "scores.txt").string()).Table;
  ASSERT_EQ(table.Entries.size(), 1u);
  EXPECT_EQ(table.Entries[0], (TScoreEntry{score, lines.size(), UtcWhen(*KeptFileOf(name).Started), name, ""}));
  std::uint64_t again = 0;
  EXPECT_EQ(PlayFile((data.path / "replays" / name).string(), again), lines);
}

// A game under way in another program holds its file: it is left alone.
TEST(KeptGames, AGameUnderWayInAnotherProgramIsNotTakenForOneCutShort) {
  TempFolder data;
  Records playing(data.path);
  const TReplay replay = RandomPlay(31, 3000);
  const KeptRun run = PlayKeeping(replay, playing.records, false, 700, false);
  const auto files = Kept(data.path);
  ASSERT_EQ(files.size(), 1u);
  const std::string before = ReadFile(data.path / "replays" / files[0]);
  Records starting(data.path);
  Devices d;
  FinishCutGames(starting.records, d.display, d.sound);
  EXPECT_EQ(starting.Said(), std::vector<std::string>{});
  EXPECT_EQ(Kept(data.path), files);
  EXPECT_EQ(ReadFile(data.path / "replays" / files[0]), before);
}

TEST(KeptGames, APracticeGameIsKeptButNeverEntersTheBestScores) {
  TempFolder data;
  Records r(data.path);
  const KeptRun run = PlayKeeping(RandomPlay(7919, 14000), r.records, true);
  ASSERT_GE(run.ended.size(), 1u);
  ASSERT_TRUE(std::any_of(run.ended.begin(), run.ended.end(), [](const auto& g) { return g.Entry.Score > 0; }));
  for (const auto& g : run.ended) {
    EXPECT_TRUE(g.Practice);
    EXPECT_EQ(g.Place, 0);
    EXPECT_TRUE(fs::exists(r.records.ReplayPath(g.Name)));
  }
  EXPECT_FALSE(fs::exists(data.path / "scores.txt"));
  EXPECT_EQ(r.Said(), std::vector<std::string>{});
}

TEST(KeptGames, AFolderThatCannotBeMadeCostsOneLineAndTheGamePlaysOn) {
  TempFolder data;
  WriteFile(data.path / "replays", "a file where the folder would be");
  Records r(data.path);
  const TReplay replay = RandomPlay(7919, 14000);
  const KeptRun run = PlayKeeping(replay, r.records, false);
  // Once for all the games; their scores are still the best.
  ASSERT_EQ(r.Said().size(), 1u);
  EXPECT_NE(r.Said()[0].find(data / "replays"), std::string::npos) << r.Said()[0];
  ASSERT_GE(run.ended.size(), 3u);
  EXPECT_FALSE(ReadTableFile((data.path / "scores.txt").string()).Table.Entries.empty());
  // The same game as without a keeper.
  Devices d;
  TReplayPosition bare(replay, *replay.Seed, d.display, d.sound);
  std::vector<std::size_t> lines;
  bare.OnFrame = [&](std::uint64_t frame) {
    lines.push_back(std::hash<std::string>()(TraceLine(bare.Form(), frame, d.sound.TakeStarted(), true)));
  };
  bare.RunTo(UINT64_MAX);
  EXPECT_EQ(lines, run.lines);
}

}  // namespace
