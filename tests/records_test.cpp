// The player's records in their folder: the table of the best scores in
// its file, the scores that wait while it cannot be read, the kept games'
// bounds, and several programs on one folder at once. (The table itself and
// the names' times: score_table_test.cpp; the games a keeper keeps as they
// are played: keeper_test.cpp.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "records/KeptFiles.h"
#include "records/RecordTime.h"
#include "records/Records.h"
#include "records/ScoreFile.h"
#include "records/ScoreTable.h"
#include "tests/Scores.h"
#include "tests/Spawn.h"
#include "tests/TempFiles.h"

namespace fs = std::filesystem;

namespace {

// A game played to its end through the records, as the keeper hands it on.
int Play(TPlayerRecords& records, std::time_t start, std::int32_t score) {
  const std::string stem = UtcStem(start);
  const auto id = records.StartGame(stem, "zephra-replay 2\nseed 1\n");
  records.WriteGame(id, "16*3\n");
  const TScoreEntry e{score, 3, UtcWhen(start), stem + "_" + std::to_string(score) + ".replay", ""};
  return records.EndGame(id, e, Ranked(e));
}

// What the records said, one line each.
struct Listening {
  explicit Listening(TPlayerRecords& r) : records(r) {
    r.OnTrouble = [this](const TTrouble& t) { lines.push_back(t.Line); };
  }
  // Once the worker has done all it was asked.
  const std::vector<std::string>& Heard() {
    records.Flush();
    records.Poll();
    return lines;
  }
  TPlayerRecords& records;
  std::vector<std::string> lines;
};

std::vector<std::string> Names(const fs::path& dir, const std::string& starting = "") {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.path().filename().string().rfind(starting, 0) == 0) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// ---------------------------------------------------------------------------
// The table in its file

// Every length a write cut short (or a disk that lost the end) can leave:
// --scores reads it and writes nothing; the game's start sets it aside with
// one line, keeps what could be read and writes it back whole.
TEST(Records, ATableCutAnywhereIsSetAsideWithOneLineAndWhatCouldBeReadIsKept) {
  TScoreTable t;
  for (int i = 0; i < 10; ++i) t.Enter(Entry(5000 - i * 321, December(10 + i), i));
  const std::string whole = FormatScoreTable(t);
  for (std::size_t cut = 0; cut < whole.size(); ++cut) {
    TempFolder dir;
    const std::string path = dir / "scores.txt";
    const std::string text = whole.substr(0, cut);
    WriteFile(path, text);
    const TRecordsRead looked = ReadRecords(dir.path.string(), 100);
    ASSERT_EQ(Names(dir.path), std::vector<std::string>{"scores.txt"}) << cut;
    ASSERT_EQ(ReadFile(path), text);

    TPlayerRecords records(dir.path.string(), 100);
    Listening said(records);
    const auto& heard = said.Heard();
    const TScoreTable back = records.Table();
    // What it holds is always the best games of the whole table, in order,
    // and what --scores showed.
    ASSERT_LE(back.Entries.size(), t.Entries.size());
    ASSERT_TRUE(std::equal(back.Entries.begin(), back.Entries.end(), t.Entries.begin())) << cut;
    EXPECT_EQ(looked.Table.Table.Entries, back.Entries) << cut;
    const auto aside = Names(dir.path, "scores.txt.damaged-");
    if (looked.Table.State == TTableFile::Fine) {
      EXPECT_TRUE(heard.empty()) << cut;
      EXPECT_TRUE(aside.empty()) << cut;
      continue;
    }
    ASSERT_EQ(looked.Table.State, TTableFile::Damaged) << cut;
    // One line, the damaged bytes kept as they were, and the table
    // written back whole with what could be read.
    ASSERT_EQ(heard.size(), 1u) << cut;
    EXPECT_EQ(heard[0].rfind(path + ":", 0), 0u) << heard[0];
    ASSERT_EQ(aside.size(), 1u) << cut;
    EXPECT_NE(heard[0].find(aside[0]), std::string::npos) << heard[0];
    EXPECT_EQ(ReadFile(dir.path / aside[0]), text) << cut;
    EXPECT_EQ(ReadFile(path), FormatScoreTable(back)) << cut;
    EXPECT_EQ(ReadRecords(dir.path.string(), 100).Table.State, TTableFile::Fine);
  }
}

// A table that cannot be read is never written over, and never read as an
// empty one: it is said once, and the scores wait for it (in memory, and
// beside it) until it reads again, in the same run or the next.
TEST(Records, ATableThatCannotBeReadIsLeftAsItIsAndItsScoresWaitForIt) {
  const std::string table = "zephra-scores 2\n500 9 2026-12-01T20:00:00Z 2026-12-01T200000Z_500.replay\n";
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> spoil, mend;
  };
  const Case cases[] = {
      {"a folder in its place",
       [](const fs::path& p) {
         fs::create_directory(p);
         WriteFile(p / "inside", "x");
       },
       [&](const fs::path& p) {
         fs::remove_all(p);
         WriteFile(p, table);
       }},
      {"a newer program's", [](const fs::path& p) { WriteFile(p, "zephra-scores 4\nwhat it holds\n"); },
       [&](const fs::path& p) { WriteFile(p, table); }},
#ifndef _WIN32
      {"a file its player cannot read",
       [&](const fs::path& p) {
         WriteFile(p, table);
         fs::permissions(p, fs::perms::none);
       },
       [](const fs::path& p) { fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write); }},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
#ifndef _WIN32
    if (std::string(c.what) == "a file its player cannot read" && geteuid() == 0) continue;  // root reads it
#endif
    TempFolder dir;
    const fs::path path = dir.path / "scores.txt";
    c.spoil(path);
    const auto state = [&] { return fs::is_directory(path) ? Names(path) : std::vector<std::string>{ReadFile(path)}; };
    const auto before = state();
    const auto perms = fs::status(path).permissions();
    {
      TPlayerRecords records(dir.path.string(), 100);
      Listening said(records);
      const std::time_t start = 1798000000;
      for (std::int32_t score : {300, 0, 100}) Play(records, start + score, score);
      const auto& heard = said.Heard();
      // Said once, for all the games.
      ASSERT_EQ(heard.size(), 1u);
      EXPECT_EQ(heard[0].rfind(path.string() + ": the best scores cannot be read (", 0), 0u) << heard[0];
      // This run's games are the table it shows; the one without a point
      // is no game to rank.
      EXPECT_EQ(Scores(records.Table()), (std::vector<std::int32_t>{300, 100}));
      EXPECT_EQ(ReadRecords(dir.path.string(), 100).Table.State, TTableFile::Unreadable);
      EXPECT_EQ(state(), before);
      EXPECT_EQ(fs::status(path).permissions(), perms);
      EXPECT_EQ(Scores(ParseScoreTable(ReadFile(dir.path / "scores-waiting.txt")).Table),
                (std::vector<std::int32_t>{300, 100}));
      EXPECT_EQ(Names(dir.path / "replays").size(), 3u);
      EXPECT_TRUE(Names(dir.path, "scores.txt.").empty());
    }
    // Readable at the next start: the scores that waited enter it.
    c.mend(path);
    {
      TPlayerRecords records(dir.path.string(), 100);
      Listening said(records);
      EXPECT_TRUE(said.Heard().empty());
      const std::vector<std::int32_t> all = {500, 300, 100};
      EXPECT_EQ(Scores(records.Table()), all);
      EXPECT_EQ(Scores(ParseScoreTable(ReadFile(path)).Table), all);
      EXPECT_FALSE(fs::exists(dir.path / "scores-waiting.txt"));
    }
  }
}

// The same, mended while the program runs: the next game's end enters them.
TEST(Records, ATableReadableAgainTakesTheScoresThatWaitedAtTheNextGame) {
  TempFolder dir;
  const fs::path path = dir.path / "scores.txt";
  fs::create_directory(path);
  TPlayerRecords records(dir.path.string(), 100);
  Listening said(records);
  Play(records, 1798000000, 300);
  said.Heard();
  fs::remove(path);
  Play(records, 1798000100, 200);
  EXPECT_EQ(said.Heard().size(), 1u);
  EXPECT_EQ(Scores(ParseScoreTable(ReadFile(path)).Table), (std::vector<std::int32_t>{300, 200}));
  EXPECT_FALSE(fs::exists(dir.path / "scores-waiting.txt"));
}

// A best score's name, typed once the game has ended: into its replay and
// its entry in the table, where another program's entries are kept.
TEST(Records, TheNameGivenAfterTheEndGoesIntoTheReplayAndTheTable) {
  TempFolder dir;
  TPlayerRecords records(dir.path.string(), 100);
  Listening said(records);
  const auto id = records.StartGame("2026-12-23T043140Z", "zephra-replay 2\nseed 1\nname Old\n");
  records.WriteGame(id, "16*3\n");
  const TScoreEntry e{300, 3, "2026-12-23T04:31:40Z", "2026-12-23T043140Z_300.replay", "Old"};
  EXPECT_EQ(records.EndGame(id, e, true), 1);
  records.NameGame(id, "Ann Lee");
  EXPECT_EQ(records.Table().Entries.at(0).Name, "Ann Lee");  // at once, for the title
  EXPECT_TRUE(said.Heard().empty());
  EXPECT_EQ(ReadFile(dir.path / "replays" / e.Replay), "zephra-replay 2\nseed 1\nname Ann Lee\n16*3\n");
  const TScoreText table = ParseScoreTable(ReadFile(dir.path / "scores.txt"));
  ASSERT_EQ(table.Table.Entries.size(), 1u);
  EXPECT_EQ(table.Table.Entries[0].Name, "Ann Lee");
  // A game not among the best is named in its replay alone.
  const auto other = records.StartGame("2026-12-23T050000Z", "zephra-replay 2\nseed 2\n");
  records.EndGame(other, {0, 3, "2026-12-23T05:00:00Z", "2026-12-23T050000Z_0.replay", ""}, false);
  records.NameGame(other, "Bo");
  EXPECT_TRUE(said.Heard().empty());
  EXPECT_EQ(ReadFile(dir.path / "replays" / "2026-12-23T050000Z_0.replay"), "zephra-replay 2\nname Bo\nseed 2\n");
  EXPECT_EQ(ParseScoreTable(ReadFile(dir.path / "scores.txt")).Table.Entries, table.Table.Entries);
}

// ---------------------------------------------------------------------------
// The bounds of the kept games

TEST(Records, FiveHundredKeptGamesAreCutToTheBestAndTheLastHundredOldestFirst) {
#ifndef _WIN32
  CentralEurope zone;  // the older names' local time has a summer time
#endif
  TempFolder dir;
  const fs::path replays = dir.path / "replays";
  fs::create_directories(replays);
  // A game every 90 minutes from a winter into a summer, the names of the
  // older version (local time) and of this one (UTC) taking turns, so that
  // their order by name is not their order by time.
  struct Game {
    std::string name;
    std::time_t start;
    std::int32_t score;
  };
  std::vector<Game> games;
  const std::time_t first = 1798000000;  // 2026-12-22
  for (int i = 0; i < 500; ++i) {
    const std::time_t t = first + i * 5400;
    const std::int32_t score = (i * 7919) % 1009;
    const std::string stem = i % 2 ? UtcStem(t) : LocalTime("%Y-%m-%d_%H%M%S", t);
    games.push_back({stem + "_" + std::to_string(score) + ".replay", t, score});
    WriteFile(replays / games.back().name, "zephra-replay 2\n");
  }
  // Never removed: a game under way, and a file the game did not name.
  for (const char* other : {"2026-12-01T100000Z.part.replay", "my best game.replay"}) WriteFile(replays / other, "");
  TScoreTable best;
  for (const Game& g : games) best.Enter({g.score, 100, UtcWhen(g.start), g.name, ""});
  WriteFile(dir.path / "scores.txt", FormatScoreTable(best));

  std::set<std::string> expected = {"2026-12-01T100000Z.part.replay", "my best game.replay"};
  for (const TScoreEntry& e : best.Entries) expected.insert(e.Replay);
  for (int i = 400; i < 500; ++i) expected.insert(games[i].name);
  ASSERT_GT(expected.size(), 102u + 5);  // some of the best are older

  // --replays says why each is kept, and which go; it removes none.
  const TRecordsRead looked = ReadRecords(dir.path.string(), 100);
  ASSERT_EQ(looked.Kept.size(), 502u);
  std::set<std::string> kept;
  for (std::size_t i = 0; i < looked.Kept.size(); ++i) {
    const std::string why = KeepingText(looked.Kept[i], looked.Keeping[i], 100);
    if (!looked.Keeping[i].Removed()) kept.insert(looked.Kept[i].Name);
    const std::string& name = looked.Kept[i].Name;
    if (name == best.Entries[0].Replay) {
      EXPECT_EQ(why.substr(0, 8), "1st best") << why;
    } else if (name == games[499].name && !best.PlaceOf(name)) {
      EXPECT_EQ(why, "one of the last 100");
    } else if (name == games[0].name && !best.PlaceOf(name)) {
      EXPECT_EQ(why, "older than the last 100 and not among the best: removed at the next game");
    }
  }
  EXPECT_EQ(kept, expected);
  EXPECT_EQ(Names(replays).size(), 502u);

  // The game's start removes the rest.
  TPlayerRecords records(dir.path.string(), 100);
  Listening said(records);
  EXPECT_TRUE(said.Heard().empty());
  const auto left = Names(replays);
  EXPECT_EQ(std::set<std::string>(left.begin(), left.end()), expected);
}

// ---------------------------------------------------------------------------
// Programs side by side

// One program of several on one folder (this test program run again,
// RecordsTogether below): its games, each through a name of the same
// second as the others', end with scores none of them shares.
std::int32_t ScoreOf(int program, int game) { return 1 + (program * 1000 + game) * 7919 % 100003; }
constexpr int GamesEach = 25;

TEST(RecordsTogether, OneProgram) {
  const char* folder = std::getenv("ZEPHRA_RECORDS_FOLDER");
  if (!folder) GTEST_SKIP() << "one of the programs RecordsTogether.LoseNothing runs";
  const int program = std::atoi(std::getenv("ZEPHRA_RECORDS_PROGRAM"));
  TPlayerRecords records(folder, 100);
  Listening said(records);
  const std::time_t start = std::time(nullptr);
  for (int g = 0; g < GamesEach; ++g) Play(records, start, ScoreOf(program, g));
  EXPECT_EQ(said.Heard(), std::vector<std::string>{});
}

TEST(RecordsTogether, LoseNothing) {
  if (std::getenv("ZEPHRA_RECORDS_FOLDER")) GTEST_SKIP();
  for (int programs : {2, 5, 10}) {
    SCOPED_TRACE(std::to_string(programs) + " programs");
    TempFolder dir;
    std::vector<TChild> children;
    for (int p = 0; p < programs; ++p)
      children.push_back(SpawnSelf("--gtest_filter=RecordsTogether.OneProgram",
                                   {{"ZEPHRA_RECORDS_FOLDER", dir.path.string()},
                                    {"ZEPHRA_RECORDS_PROGRAM", std::to_string(p)}},
                                   dir / ("program" + std::to_string(p) + ".out")));
    for (int p = 0; p < programs; ++p) {
      const int status = WaitFor(children[p]);
      EXPECT_EQ(status, 0) << ReadFile(dir / ("program" + std::to_string(p) + ".out"));
    }
    // Exactly the ten best of all, and every game's file.
    std::vector<std::int32_t> all;
    for (int p = 0; p < programs; ++p)
      for (int g = 0; g < GamesEach; ++g) all.push_back(ScoreOf(p, g));
    std::sort(all.rbegin(), all.rend());
    all.resize(TScoreTable::Size);
    const TTableFile table = ReadTableFile(dir / "scores.txt");
    EXPECT_EQ(table.State, TTableFile::Fine);
    EXPECT_EQ(Scores(table.Table), all);
    // The best ten and the last hundred: all of two programs' 50, at
    // most 110 of more.
    const auto files = Names(dir.path / "replays");
    const std::size_t games = static_cast<std::size_t>(programs * GamesEach);
    EXPECT_GE(files.size(), std::min<std::size_t>(games, 100));
    EXPECT_LE(files.size(), std::min<std::size_t>(games, 100 + TScoreTable::Size));
    for (const TScoreEntry& e : table.Table.Entries)
      EXPECT_TRUE(fs::exists(dir.path / "replays" / e.Replay)) << e.Replay;
    // Nothing damaged, set aside, cut or left behind.
    std::vector<std::string> others;
    for (const std::string& n : Names(dir.path))
      if (n != "scores.txt" && n != "records.lock" && n != "replays" && n.rfind("program", 0) != 0) others.push_back(n);
    EXPECT_EQ(others, std::vector<std::string>{});
    EXPECT_TRUE(std::none_of(files.begin(), files.end(),
                             [](const std::string& n) { return n.find(".part") != std::string::npos; }));
  }
}

}  // namespace
