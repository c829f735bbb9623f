// Replays as players keep and watch them: the keyed lines of the file, the
// writer that streams a run to disk, the games kept with the best scores,
// the pace a replay is watched at and going to any frame of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "automation/KeptGames.h"
#include "automation/ScoreTable.h"
#include "devices/Display.h"
#include "devices/Sound.h"
#include "devices/sound/HeadlessSound.h"
#include "devices/video/HeadlessDisplay.h"
#include "replays/Replay.h"
#include "replays/ReplayPace.h"
#include "replays/ReplaySeek.h"
#include "replays/ReplayWriter.h"
#include "tests/Play.h"
#include "traces/Trace.h"

namespace fs = std::filesystem;

namespace {

std::string ErrorOf(const std::string& text) {
  try {
    ParseReplay(text, "run.replay");
  } catch (const TReplayError& e) {
    return e.what();
  }
  return "(no error)";
}

// Each tick of a replay on its own, so that two ways of merging compare.
std::vector<std::pair<int, TDXInputStates>> Ticks(const std::vector<TReplayRun>& runs) {
  std::vector<std::pair<int, TDXInputStates>> out;
  for (const auto& r : runs)
    for (std::uint64_t i = 0; i < r.Count; ++i) out.push_back({r.Lag, r.States});
  return out;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << text;
}

// A folder of the test's own, removed with it.
class TempFolder {
 public:
  TempFolder() {
    static int n = 0;
    path = fs::temp_directory_path() /
           ("zephra-replays-test-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempFolder() { fs::remove_all(path); }
  std::string operator/(const std::string& name) const { return (path / name).string(); }
  fs::path path;
};

// The headless devices a run is made on.
struct Devices {
  TFontLibrary fonts;
  THeadlessDisplay display{fonts};
  THeadlessSound sound{true};
};

// Plays a position to its end a frame at a time, drawing every frame, as
// watching it does.
void PlayDrawingEachFrame(TReplayPosition& run) {
  while (!run.Ended()) run.RunTo(run.Frame() + 1);
}

std::size_t PictureHash(TDXDraw& display) {
  std::string pixels;
  for (int y = 0; y < SurfaceHeight; ++y)
    for (int x = 0; x < SurfaceWidth; ++x) pixels += std::to_string(display.Surface().Pixel(x, y)) + ",";
  return std::hash<std::string>()(pixels);
}

// ---------------------------------------------------------------------------
// The file's format versions

TEST(ReplayFormat, Version2KeyedLinesReadInAnyOrderAndWriteBackInOne) {
  const TReplay r = ParseReplay(
      "# kept by the game\n"
      "zephra-replay 2\n"
      "start frames=5012 random=3735928559 ftimer=7 rate-ms=812 rate-ticks=61 fps=62\n"
      "seed 12345\n"
      "program   zephra 0.5.0.64  (test build)\n"
      "16*3\n"
      "1 left button1\n",
      "run.replay");
  EXPECT_EQ(r.Version, 2);
  EXPECT_EQ(r.Program, "zephra 0.5.0.64 (test build)");
  EXPECT_EQ(r.Seed, std::optional<std::uint32_t>(12345));
  ASSERT_TRUE(r.Start);
  EXPECT_EQ(*r.Start, (TReplayStart{5012, 3735928559u, 7, {812, 61, 62}}));
  EXPECT_EQ(r.Runs, (std::vector<TReplayRun>{{16, 3, {}}, {1, 1, States({isLeft, isButton1})}}));
  EXPECT_FALSE(r.CutShort);
  EXPECT_EQ(FormatReplay(r),
            "zephra-replay 2\n"
            "program zephra 0.5.0.64 (test build)\n"
            "seed 12345\n"
            "start frames=5012 random=3735928559 ftimer=7 rate-ms=812 rate-ticks=61 fps=62\n"
            "16*3\n"
            "1 left button1\n");

  // Today's version 1 files read as they always did, and write as version 2
  // with the same ticks.
  const TReplay old = ParseReplay("zephra-replay 1\nseed 9\n16*2 up\n1\n", "old.replay");
  EXPECT_EQ(old.Version, 1);
  const TReplay again = ParseReplay(FormatReplay(old), "new.replay");
  EXPECT_EQ(again.Version, 2);
  EXPECT_EQ(again.Seed, old.Seed);
  EXPECT_EQ(again.Runs, old.Runs);
}

// A run whose title offered the practice choice says so, with the choice
// it began on, so that its replay makes the choices again.
TEST(ReplayFormat, TheTitlesPracticeMenuReadsAndWritesBack) {
  const TReplay r = ParseReplay("zephra-replay 2\nmenu practice\nseed 4\npractice boss1 6\n16\n", "run.replay");
  EXPECT_TRUE(r.PracticeMenu);
  EXPECT_EQ(r.Practice, (TReplayPractice{"boss1", 6}));
  EXPECT_EQ(FormatReplay(r), "zephra-replay 2\nseed 4\npractice boss1 6\nmenu practice\n16\n");
  EXPECT_FALSE(ParseReplay("zephra-replay 2\nseed 4\n16\n", "run.replay").PracticeMenu);
  EXPECT_TRUE(ParseReplay(FormatReplay(r), "again.replay").PracticeMenu);
}

TEST(ReplayFormat, BadKeyedLinesNameTheFileAndLine) {
  const std::string usage = "'start' needs frames=N random=N ftimer=N rate-ms=N rate-ticks=N fps=N";
  auto badField = [&](const std::string& word) {
    return "run.replay:2: " + usage + ", each once, in its range: '" + word + "'";
  };
  const std::string start = "start frames=1 random=2 ftimer=3 rate-ms=4 rate-ticks=5";
  const std::pair<std::string, std::string> cases[] = {
      {"zephra-replay 2\ncolour blue\n", "run.replay:2: unknown line 'colour'"},
      {"zephra-replay 2\n16\nseed 2\n", "run.replay:3: 'seed' must come before the first tick"},
      {"zephra-replay 2\n16\nprogram x\n", "run.replay:3: 'program' must come before the first tick"},
      {"zephra-replay 2\nprogram a\n# b\nprogram b\n", "run.replay:4: 'program' given twice"},
      {"zephra-replay 2\nprogram\n", "run.replay:2: 'program' needs the name and version of the program"},
      // It is written back as read: a control character would not read back.
      {"zephra-replay 2\nprogram zephra\t\r\t1\n", "run.replay:2: 'program' holds a control character"},
      {"zephra-replay 2\nseed 4294967296\n", "run.replay:2: 'seed' needs one whole number from 0 to 4294967295"},
      {"zephra-replay 2\n" + start + "\n", "run.replay:2: " + usage},
      {"zephra-replay 2\n" + start + " fps=6 lives=3\n", badField("lives=3")},
      {"zephra-replay 2\n" + start + " fps=6 frames=1\n", badField("frames=1")},
      {"zephra-replay 2\nstart frames=1 random=2 ftimer=16\n", badField("ftimer=16")},
      {"zephra-replay 2\nstart random=4294967296\n", badField("random=4294967296")},
      {"zephra-replay 2\nstart frames 1\n", badField("frames")},
      {"zephra-replay 2\nstart fps=-1\n", badField("fps=-1")},
      // Version 1 knows no keyed line but the seed, as before.
      {"zephra-replay 1\nprogram x\n", "run.replay:2: 'program': the lag must be a whole number of 1 or more"},
      {"zephra-replay 2\nmenu\n", "run.replay:2: 'menu' names what the title offered: 'menu practice'"},
      {"zephra-replay 2\nmenu scores\n", "run.replay:2: 'menu' names what the title offered: 'menu practice'"},
      {"zephra-replay 2\nmenu practice now\n", "run.replay:2: 'menu' names what the title offered: 'menu practice'"},
      {"zephra-replay 2\nmenu practice\nmenu practice\n", "run.replay:3: 'menu' given twice"},
      {"zephra-replay 2\n16\nmenu practice\n", "run.replay:3: 'menu' must come before the first tick"},
  };
  for (const auto& [text, error] : cases) EXPECT_EQ(ErrorOf(text), error) << text;
}

TEST(ReplayFormat, AVersion2FileCutMidLinePlaysUpToItsLastWholeLine) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<TReplayRun> runs;
    bool cut;
  };
  const std::string head = "zephra-replay 2\nseed 1\n16*3\n";
  const Case cases[] = {
      {"cut in a state", head + "16 butt", {{16, 3, {}}}, true},
      // A count cut short would read as a smaller one: it is left out too.
      {"cut in a count", head + "16*3", {{16, 3, {}}}, true},
      {"cut after the lag", head + "1", {{16, 3, {}}}, true},
      {"zeros where a power cut lost the last block", head + std::string("16 left\n\0\0\0\0", 12),
       {{16, 3, {}}, {16, 1, States({isLeft})}}, true},
      {"cut at a line's end", head, {{16, 3, {}}}, false},
      {"blanks after the last line", head + "  \t", {{16, 3, {}}}, false},
      {"CRLF, cut after the CR", "zephra-replay 2\r\n16\r\n5\r", {{16, 1, {}}}, true},
  };
  for (const Case& c : cases) {
    const TReplay r = ParseReplay(c.text, "run.replay");
    EXPECT_EQ(r.Runs, c.runs) << c.what;
    EXPECT_EQ(r.CutShort, c.cut) << c.what;
  }
  // A version 1 file was never written a line at a time: a cut there is a
  // fault, and a last line without its break is a whole line.
  EXPECT_EQ(ErrorOf("zephra-replay 1\n16*3\n16 butt"), "run.replay:3: unknown state 'butt'");
  EXPECT_EQ(ParseReplay("zephra-replay 1\n16*3", "x").Runs, (std::vector<TReplayRun>{{16, 3, {}}}));
}

// ---------------------------------------------------------------------------
// The writer that streams a run to disk

class FakeNow {
 public:
  TReplayWriter::TClock::time_point operator()() const { return t; }
  void Pass(std::chrono::milliseconds ms) { t += ms; }
  TReplayWriter::TClock::time_point t{};
};

TEST(ReplayWriter, WholeLinesReachTheFileAtMostASecondApartAndAlwaysReadBack) {
  TempFolder dir;
  const std::string path = dir / "run.replay";
  FakeNow now;
  TReplay head;
  head.Program = "zephra test";
  head.Seed = 77;
  TReplayWriter w(path, head, false, [&] { return now(); });
  // The head is there at once.
  EXPECT_EQ(ReadFile(path), "zephra-replay 2\nprogram zephra test\nseed 77\n");

  // A minute of play in ticks of 1 to 17 ms, with input changing now and
  // then; at every moment the file reads as a replay of a leading part of
  // the ticks, ending at a line's end, and lags behind by a second at most.
  std::mt19937 r(5);
  std::vector<std::pair<int, TDXInputStates>> fed;
  std::uint64_t fedMs = 0, writes = 0;
  std::size_t lastSize = 0;
  TDXInputStates held;
  while (fedMs < 60000) {
    const int lag = r() % 4 ? 1 : 17;
    if (r() % 50 == 0) held = r() % 2 ? States({isButton1}) : States({isLeft, isButton1});
    w.Add(lag, held);
    fed.push_back({lag, held});
    now.Pass(std::chrono::milliseconds(lag));
    fedMs += static_cast<std::uint64_t>(lag);

    const std::string text = ReadFile(path);
    if (text.size() == lastSize) continue;
    lastSize = text.size();
    ++writes;
    ASSERT_EQ(text.back(), '\n');
    const TReplay back = ParseReplay(text, path);
    ASSERT_FALSE(back.CutShort);
    const auto ticks = Ticks(back.Runs);
    ASSERT_LE(ticks.size(), fed.size());
    ASSERT_TRUE(std::equal(ticks.begin(), ticks.end(), fed.begin()));
    std::uint64_t missingMs = 0;
    for (std::size_t i = ticks.size(); i < fed.size(); ++i) missingMs += static_cast<std::uint64_t>(fed[i].first);
    ASSERT_LE(missingMs, 1000u);
  }
  // Once a second, not once a tick.
  EXPECT_GE(writes, 59u);
  EXPECT_LE(writes, 61u);

  w.Add(16, {});
  fed.push_back({16, {}});
  w.Close();
  const TReplay whole = ReadReplay(path);
  EXPECT_EQ(Ticks(whole.Runs), fed);
  EXPECT_EQ(whole.Seed, head.Seed);
  EXPECT_EQ(whole.Program, head.Program);
}

TEST(ReplayWriter, WhatGatheredWhileTheGameStandsStillIsWrittenByIdle) {
  TempFolder dir;
  const std::string path = dir / "run.replay";
  FakeNow now;
  TReplayWriter w(path, {}, false, [&] { return now(); });
  w.Add(16, States({isUp}));
  w.Add(16, States({isUp}));
  // Paused: no tick comes; the loop's idle passes write it a second on.
  now.Pass(std::chrono::milliseconds(999));
  w.Idle();
  EXPECT_EQ(ReadFile(path), "zephra-replay 2\n");
  now.Pass(std::chrono::milliseconds(1));
  w.Idle();
  EXPECT_EQ(ReadFile(path), "zephra-replay 2\n16*2 up\n");
}

TEST(ReplayWriter, AFileThatCannotBeMadeIsNamed) {
  TempFolder dir;
  const std::string there = dir / "there.replay";
  WriteFile(there, "kept");
  EXPECT_THROW(TReplayWriter(there, {}, true), std::runtime_error);  // only a new file
  EXPECT_EQ(ReadFile(there), "kept");
  try {
    TReplayWriter(dir / "missing/x.replay", {}, false);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind(dir / "missing/x.replay: ", 0), 0u) << e.what();
  }
}

// ---------------------------------------------------------------------------
// The best scores

TScoreEntry Entry(std::int32_t score, const std::string& when, std::uint64_t frames = 100) {
  return {score, frames, when, "g" + std::to_string(score) + ".replay"};
}

TEST(ScoreTable, KeepsTheTenBestWithTheEarlierGameFirstAmongEquals) {
  TScoreTable t;
  struct Step {
    std::int32_t score;
    int place;
  };
  // Places as each game comes in.
  const Step steps[] = {{500, 1}, {300, 2}, {900, 1}, {300, 4},  {0, 5},   {700, 2},  {100, 6}, {100, 7},
                        {50, 8},  {800, 2}, {60, 9},  {10, 0},   {1000, 1}, {55, 0},  {0, 0}};
  int day = 0;
  for (const Step& s : steps) {
    const std::string when = "2026-12-" + std::to_string(10 + ++day) + " 10:00:00";
    EXPECT_EQ(t.Enter(Entry(s.score, when)), s.place) << s.score;
  }
  std::vector<std::pair<std::int32_t, std::string>> got;
  for (const auto& e : t.Entries) got.push_back({e.Score, e.When.substr(8, 2)});
  EXPECT_EQ(got, (std::vector<std::pair<std::int32_t, std::string>>{{1000, "23"},
                                                                     {900, "13"},
                                                                     {800, "20"},
                                                                     {700, "16"},
                                                                     {500, "11"},
                                                                     {300, "12"},
                                                                     {300, "14"},
                                                                     {100, "17"},
                                                                     {100, "18"},
                                                                     {60, "21"}}));
}

TEST(ScoreTable, DamagedLinesCostOnlyThemselves) {
  TScoreTable t;
  for (int i = 0; i < 4; ++i) t.Enter(Entry(1000 - i * 100, "2026-12-14 19:30:1" + std::to_string(i)));
  const std::string good = FormatScoreTable(t);
  EXPECT_EQ(ParseScoreTable(good).BadLine, 0);
  EXPECT_EQ(ParseScoreTable(good).Table.Entries, t.Entries);

  struct Case {
    const char* what;
    std::string text;
    int badLine;
    std::vector<std::int32_t> kept;
  };
  const std::string head = "zephra-scores 1\n";
  const Case cases[] = {
      {"cut in the last line", head + "900 5 2026-12-14 19:30:10 a.replay\n800 5 2026-12-1", 3, {900}},
      {"a score that is no number", head + "9x0 5 2026-12-14 19:30:10 a.replay\n800 5 2026-12-14 19:30:10 b.replay\n",
       2, {800}},
      {"a negative score", head + "-5 5 2026-12-14 19:30:10 a.replay\n", 2, {}},
      {"no replay named", head + "900 5 2026-12-14 19:30:10\n700 1 2026-12-14 19:30:10 b.replay\n", 2, {700}},
      {"a path for a name", head + "900 5 2026-12-14 19:30:10 ../../x\n", 2, {}},
      {"out of order and more than ten: not damage",
       head + "1 1 2026-12-14 19:30:10 a.replay\n5 1 2026-12-14 19:30:10 b.replay\n" + [] {
         std::string more;
         for (int i = 0; i < 10; ++i) more += std::to_string(10 + i) + " 1 2026-12-14 19:30:10 c.replay\n";
         return more;
       }(), 0, {19, 18, 17, 16, 15, 14, 13, 12, 11, 10}},
      {"another file", "<html>\n", 1, {}},
      {"empty: its bytes were lost", "", 1, {}},
      {"zeros", std::string(40, '\0'), 1, {}},
  };
  for (const Case& c : cases) {
    const TScoreText p = ParseScoreTable(c.text);
    EXPECT_EQ(p.BadLine, c.badLine) << c.what;
    EXPECT_EQ(p.BadLine == 0, p.What.empty()) << c.what;
    std::vector<std::int32_t> kept;
    for (const auto& e : p.Table.Entries) kept.push_back(e.Score);
    EXPECT_EQ(kept, c.kept) << c.what;
  }
}

TEST(ScoreTable, ATableCutAnywhereIsSetAsideWithOneLineAndWhatCouldBeReadIsKept) {
  TScoreTable t;
  for (int i = 0; i < 10; ++i) t.Enter(Entry(5000 - i * 321, "2026-12-1" + std::to_string(i % 10) + " 08:00:00", i));
  const std::string whole = FormatScoreTable(t);
  // Every length a write cut short (or a disk that lost the end) can leave.
  for (std::size_t cut = 0; cut < whole.size(); ++cut) {
    TempFolder dir;
    const std::string path = dir / "scores.txt";
    const std::string text = whole.substr(0, cut);
    WriteFile(path, text);
    std::vector<std::string> said;
    const TScoreTable back = LoadScoreTable(path, [&](const std::string& line) { said.push_back(line); });

    // What it holds is always the best games of the whole table, in order.
    ASSERT_LE(back.Entries.size(), t.Entries.size());
    ASSERT_TRUE(std::equal(back.Entries.begin(), back.Entries.end(), t.Entries.begin())) << cut;
    const bool damaged = ParseScoreTable(text).BadLine != 0;
    std::vector<fs::path> aside;
    for (const auto& e : fs::directory_iterator(dir.path))
      if (e.path().filename().string().rfind("scores.txt.damaged-", 0) == 0) aside.push_back(e.path());
    if (!damaged) {
      EXPECT_TRUE(said.empty()) << cut;
      EXPECT_TRUE(aside.empty()) << cut;
      continue;
    }
    // One line, the damaged bytes kept as they were, and the table
    // written back whole with what could be read.
    ASSERT_EQ(said.size(), 1u) << cut;
    EXPECT_EQ(said[0].rfind(path + ":", 0), 0u) << said[0];
    EXPECT_EQ(said[0].find('\n'), std::string::npos);
    ASSERT_EQ(aside.size(), 1u) << cut;
    EXPECT_NE(said[0].find(aside[0].filename().string()), std::string::npos) << said[0];
    EXPECT_EQ(ReadFile(aside[0]), text) << cut;
    EXPECT_EQ(ReadFile(path), FormatScoreTable(back)) << cut;
    // Read again, it is whole.
    said.clear();
    EXPECT_EQ(LoadScoreTable(path, [&](const std::string& line) { said.push_back(line); }).Entries, back.Entries);
    EXPECT_TRUE(said.empty());
  }
}

TEST(ScoreTable, EnteringAGameWritesTheTableWholeThroughATemporary) {
  TempFolder dir;
  const std::string path = dir / "scores.txt";
  std::vector<std::string> said;
  auto warn = [&](const std::string& line) { said.push_back(line); };
  EXPECT_EQ(EnterScore(path, Entry(300, "2026-12-14 10:00:00"), warn), 1);
  EXPECT_EQ(EnterScore(path, Entry(500, "2026-12-14 11:00:00"), warn), 1);
  // A temporary that a cut write left is no matter.
  WriteFile(path + ".tmp", "zephra-scores 1\n12");
  EXPECT_EQ(EnterScore(path, Entry(400, "2026-12-14 12:00:00"), warn), 2);
  EXPECT_TRUE(said.empty());
  EXPECT_FALSE(fs::exists(path + ".tmp"));
  std::vector<std::int32_t> scores;
  for (const auto& e : LoadScoreTable(path, warn).Entries) scores.push_back(e.Score);
  EXPECT_EQ(scores, (std::vector<std::int32_t>{500, 400, 300}));
  const std::string shown = ShowScoreTable(LoadScoreTable(path, warn));
  EXPECT_EQ(shown.substr(0, shown.find('\n')), " 1.        500  2026-12-14 11:00    0:01  g500.replay");
  EXPECT_EQ(GameLength(5980), "1:35");
}

// ---------------------------------------------------------------------------
// Every game kept

// A run of replay with a keeper attached as the program attaches it,
// keeping into folder; the trace lines of its frames, hashed.
struct KeptRun {
  std::vector<std::size_t> lines;
  std::vector<std::uint8_t> states;
  std::vector<std::int32_t> scores;
  std::vector<TKeptGame> ended;
};

KeptRun PlayKeeping(const TReplay& replay, const std::string& folder, bool practice, std::vector<std::string>& said,
                    std::uint64_t frames = UINT64_MAX, bool finish = true) {
  Devices d;
  KeptRun out;
  TReplayPosition run(replay, *replay.Seed, d.display, d.sound);
  TGameKeeper keeper(run.Form(), folder, *replay.Seed, "zephra test", {},
                     [&](const std::string& line) { said.push_back(line); });
  if (practice) keeper.Practice = TReplayPractice{"start", 1};
  run.OnFrame = [&](std::uint64_t frame) {
    out.lines.push_back(std::hash<std::string>()(TraceLine(run.Form(), frame, d.sound.TakeStarted(), true)));
    out.states.push_back(GameState);
    out.scores.push_back(Score);
    keeper.GameFrame(frame);
  };
  run.Form().OnTick = [&](int lag, bool drawable) {
    if (drawable) keeper.Tick(lag, run.Held());
    if (keeper.LastGame) {
      out.ended.push_back(*keeper.LastGame);
      keeper.LastGame.reset();
    }
  };
  while (!run.Ended() && run.Frame() < frames) run.RunTo(run.Frame() + 1);
  if (finish) {
    keeper.Finish();
    if (keeper.LastGame) out.ended.push_back(*keeper.LastGame);
  }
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

TEST(KeptGames, EachGameIsKeptByItselfAndPlaysToTheSameFramesAsTheWholeRun) {
  TempFolder data;
  std::vector<std::string> said;
  const TReplay replay = RandomPlay(7919, 14000);
  const KeptRun run = PlayKeeping(replay, data.path.string(), false, said);
  EXPECT_TRUE(said.empty()) << said[0];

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
  ASSERT_EQ(ListKeptReplays(data.path.string()).size(), games.size());

  std::vector<TScoreEntry> best;
  for (std::size_t g = 0; g < games.size(); ++g) {
    const TKeptGame& kept = run.ended[g];
    const std::int32_t score = run.scores[games[g].last - 1];
    SCOPED_TRACE("game " + std::to_string(g + 1) + ": " + kept.File);
    EXPECT_EQ(kept.Entry.Score, score);
    EXPECT_EQ(kept.Entry.Frames, games[g].last - games[g].first + 1);
    EXPECT_EQ(fs::path(kept.File).parent_path(), data.path / "replays");
    EXPECT_EQ(kept.Entry.Replay, fs::path(kept.File).filename().string());
    // YYYY-MM-DD_HHMMSS[-N]_SCORE.replay
    const std::string name = kept.Entry.Replay;
    EXPECT_EQ(name.size() >= 17 && name[4] == '-' && name[10] == '_', true) << name;
    EXPECT_EQ(name.substr(name.rfind('_')), "_" + std::to_string(score) + ".replay");

    std::uint64_t first = 0;
    const auto lines = PlayFile(kept.File, first);
    EXPECT_EQ(first, games[g].first);
    ASSERT_EQ(lines.size(), games[g].last - games[g].first + 1);
    for (std::size_t i = 0; i < lines.size(); ++i)
      ASSERT_EQ(lines[i], run.lines[games[g].first - 1 + i]) << "frame " << games[g].first + i;
    best.push_back(kept.Entry);
  }
  // The best scores hold them all, best first.
  std::stable_sort(best.begin(), best.end(), [](const auto& a, const auto& b) { return a.Score > b.Score; });
  if (best.size() > TScoreTable::Size) best.resize(TScoreTable::Size);
  EXPECT_EQ(LoadScoreTable(ScoreTablePath(data.path.string())).Entries, best);
}

TEST(KeptGames, AGameCutShortStaysUnderItsPartNameAndPlaysUpToItsLastLine) {
  TempFolder data;
  std::vector<std::string> said;
  const TReplay replay = RandomPlay(31, 3000);
  // The program dies in its first game: no Finish.
  const KeptRun run = PlayKeeping(replay, data.path.string(), false, said, 700, false);
  const auto files = ListKeptReplays(data.path.string());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_NE(files[0].find(".part.replay"), std::string::npos);
  EXPECT_FALSE(fs::exists(ScoreTablePath(data.path.string())));
  std::uint64_t first = 0;
  const auto lines = PlayFile(files[0], first);
  ASSERT_GT(first, 1u);
  ASSERT_EQ(lines.size(), 700 - first + 1);
  EXPECT_TRUE(std::equal(lines.begin(), lines.end(), run.lines.begin() + static_cast<std::ptrdiff_t>(first - 1)));
}

TEST(KeptGames, APracticeGameIsKeptButNeverEntersTheBestScores) {
  TempFolder data;
  std::vector<std::string> said;
  const KeptRun run = PlayKeeping(RandomPlay(7919, 14000), data.path.string(), true, said);
  ASSERT_GE(run.ended.size(), 1u);
  for (const auto& g : run.ended) {
    EXPECT_TRUE(g.Practice);
    EXPECT_EQ(g.Place, 0);
    EXPECT_TRUE(fs::exists(g.File));
  }
  EXPECT_FALSE(fs::exists(ScoreTablePath(data.path.string())));
  EXPECT_TRUE(said.empty());
}

TEST(KeptGames, AFolderThatCannotBeMadeCostsOneLineAndTheGamePlaysOn) {
  TempFolder data;
  WriteFile(data / "replays", "a file where the folder would be");
  std::vector<std::string> said;
  const TReplay replay = RandomPlay(7919, 14000);
  const KeptRun run = PlayKeeping(replay, data.path.string(), false, said);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find(data / "replays"), std::string::npos) << said[0];
  EXPECT_TRUE(run.ended.empty());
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

// ---------------------------------------------------------------------------
// The pace a replay is watched at

// A wall clock that only moves when slept on, or when the test moves it.
class FakeWall : public TWallTime {
 public:
  TTime Now() override { return t; }
  void SleepUntil(TTime until) override { t = std::max(t, until); }
  TTime t{std::chrono::seconds(100)};
};

// Ticks of a replay from 0, with their lags.
class ListClock : public TClockSource {
 public:
  explicit ListClock(std::vector<int> lags) : lags(std::move(lags)) {}
  std::uint64_t Start() override { return now = 0; }
  std::optional<std::uint64_t> Next(std::uint64_t) override {
    if (i == lags.size()) return std::nullopt;
    return now += static_cast<std::uint64_t>(lags[i++]);
  }
  std::vector<int> lags;
  std::size_t i = 0;
  std::uint64_t now = 0;
};

// Drives the clock as the loop does; returns, for each reading handed out,
// the wall time (ms from the start) it came at. act runs before each pass,
// with the wall time.
std::vector<std::pair<std::uint64_t, double>> Drive(TPacedClock& clock, FakeWall& wall,
                                                    const std::function<void(double)>& act = {}) {
  std::vector<std::pair<std::uint64_t, double>> out;
  const auto start = wall.t;
  std::uint64_t last = clock.Start();
  for (int pass = 0; pass < 100000; ++pass) {
    const double ms = std::chrono::duration<double, std::milli>(wall.t - start).count();
    if (act) act(ms);
    const auto r = clock.Next(last + 1);
    if (!r) return out;
    if (*r != last) out.push_back({*r, std::chrono::duration<double, std::milli>(wall.t - start).count()});
    last = *r;
  }
  ADD_FAILURE() << "the clock never ran out";
  return out;
}

TEST(ReplayPace, EachTickComesWhenItsLagHasPassedAtTheSpeedChosen) {
  const std::vector<int> lags = {16, 16, 1, 1, 14, 5, 2000, 16, 33, 16};
  for (std::size_t speed = 0; speed < std::size(ReplaySpeeds); ++speed) {
    FakeWall wall;
    TPacedClock clock(std::make_unique<ListClock>(lags), wall);
    clock.SetSpeed(speed);
    const auto got = Drive(clock, wall);
    // The game sees the same readings as from the bare replay clock...
    ASSERT_EQ(got.size(), lags.size());
    std::uint64_t reading = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
      reading += static_cast<std::uint64_t>(lags[i]);
      EXPECT_EQ(got[i].first, reading);
      // ...each when the wall clock has gone as far, at the speed's rate.
      const auto& s = ReplaySpeeds[speed];
      EXPECT_NEAR(got[i].second, static_cast<double>(reading) * s.Den / s.Num, 0.001) << "speed " << speed;
    }
  }
}

TEST(ReplayPace, HoldingStopsItAndLettingGoGoesOnFromWhereItStood) {
  FakeWall wall;
  TPacedClock clock(std::make_unique<ListClock>(std::vector<int>(20, 16)), wall);
  // Held from 40 ms to 1040 ms of the wall clock: mid-way between two ticks.
  bool holding = false, done = false;
  const auto got = Drive(clock, wall, [&](double ms) {
    if (!holding && !done && ms >= 40) {
      clock.Hold();
      holding = true;
    }
    if (holding && ms >= 1040) {
      clock.Release();
      holding = false;
      done = true;
    }
  });
  ASSERT_EQ(got.size(), 20u);
  for (std::size_t i = 0; i < got.size(); ++i) {
    const double due = 16.0 * static_cast<double>(i + 1);
    EXPECT_NEAR(got[i].second, due <= 40 ? due : due + 1000, 0.001) << i;
  }
}

TEST(ReplayPace, ASpeedChangeGoesOnFromWhereTheReplayStands) {
  FakeWall wall;
  TPacedClock clock(std::make_unique<ListClock>(std::vector<int>{100, 100, 100}), wall);
  bool changed = false;
  // At 50 ms the replay stands half-way to its first tick; at 4x the other
  // half takes 12.5 ms, and each tick after 25 ms.
  const auto got = Drive(clock, wall, [&](double ms) {
    if (!changed && ms >= 50) {
      clock.SetSpeed(4);
      changed = true;
    }
  });
  ASSERT_EQ(got.size(), 3u);
  EXPECT_NEAR(got[0].second, 62.5, 0.001);
  EXPECT_NEAR(got[1].second, 87.5, 0.001);
  EXPECT_NEAR(got[2].second, 112.5, 0.001);
  // Slower and Faster stop at either end.
  for (int i = 0; i < 10; ++i) clock.Faster();
  EXPECT_EQ(ReplaySpeeds[clock.SpeedIndex()], (TReplaySpeed{8, 1}));
  for (int i = 0; i < 10; ++i) clock.Slower();
  EXPECT_EQ(ReplaySpeeds[clock.SpeedIndex()], (TReplaySpeed{1, 4}));
}

TEST(ReplayPace, AStepLetsTheTicksOfOneFrameThroughAndHoldsAgain) {
  FakeWall wall;
  TPacedClock clock(std::make_unique<ListClock>(std::vector<int>{1, 1, 16, 1, 16, 16}), wall);
  clock.Start();
  clock.Hold();
  std::uint64_t last = 0;
  auto pass = [&] {
    last = *clock.Next(last + 1);
    return last;
  };
  for (int i = 0; i < 5; ++i) EXPECT_EQ(pass(), 0u);  // held
  clock.StepFrame();
  EXPECT_EQ(pass(), 1u);
  EXPECT_EQ(pass(), 2u);
  EXPECT_EQ(pass(), 18u);
  clock.FrameEnded();  // the tick of 16 ms made a game frame
  for (int i = 0; i < 5; ++i) EXPECT_EQ(pass(), 18u);
  const auto heldAt = wall.t;
  clock.Release();
  // From where it stood: the next tick, 1 ms on, comes 1 ms after the release.
  EXPECT_EQ(pass(), 19u);
  EXPECT_EQ(wall.t - heldAt, std::chrono::milliseconds(1));
}

TEST(ReplayPace, HoldsNestAndOnlyTheLastLetGoGoesOnAndWhatWaitsIsTold) {
  FakeWall wall;
  TPacedClock clock(std::make_unique<ListClock>(std::vector<int>(10, 16)), wall);
  std::uint64_t last = clock.Start();
  // Paused, then a window made anew while paused: two holds, one let go.
  clock.Hold();
  clock.Hold();
  clock.Release();
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(clock.Next(last + 1), last);
    EXPECT_TRUE(clock.Waiting());
  }
  // The tick it fetched waits, ready, for the release.
  EXPECT_EQ(clock.Pending(), 16u);
  clock.Release();
  const auto heldFrom = wall.t;
  // The loop asks until it comes (it handles events between).
  auto next = [&] {
    std::uint64_t r = last;
    while (r == last) r = *clock.Next(last + 1);
    return last = r;
  };
  EXPECT_EQ(next(), 16u);
  EXPECT_FALSE(clock.Waiting());
  EXPECT_EQ(clock.Pending(), std::nullopt);
  EXPECT_EQ(wall.t - heldFrom, std::chrono::milliseconds(16));
  clock.Release();  // one too many is no matter
  EXPECT_EQ(next(), 32u);
  EXPECT_EQ(wall.t - heldFrom, std::chrono::milliseconds(32));
}

TEST(ReplayPace, FarBehindItStartsAfreshRatherThanHurrying) {
  FakeWall wall;
  TPacedClock clock(std::make_unique<ListClock>(std::vector<int>(10, 16)), wall);
  bool stalled = false;
  const auto got = Drive(clock, wall, [&](double ms) {
    // The machine stands still for a second after the second tick.
    if (!stalled && ms >= 32) {
      wall.t += std::chrono::seconds(1);
      stalled = true;
    }
  });
  ASSERT_EQ(got.size(), 10u);
  EXPECT_NEAR(got[2].second, 1032, 0.001);  // the tick it waited for comes at once
  for (std::size_t i = 3; i < got.size(); ++i) EXPECT_NEAR(got[i].second - got[i - 1].second, 16, 0.001);
}

// ---------------------------------------------------------------------------
// Going to any frame

// A display that counts the pictures it hands to the screen.
class CountingDraw : public TDXDraw {
 public:
  using TDXDraw::TDXDraw;
  int Flips = 0;

 protected:
  void Present(const TDirectDrawSurface&) override { ++Flips; }
};

TEST(ReplaySeek, GoingBackLandsOnTheSameFrameAndPictureAsAStraightRun) {
  const TReplay replay = RandomPlay(104729, 5000);
  const std::uint64_t targets[] = {1, 2, 777, 2500, 4321};
  // The straight run's lines and pictures at those frames, and at its last.
  std::map<std::uint64_t, std::pair<std::string, std::size_t>> straight;
  std::uint64_t last = 0;
  {
    Devices d;
    TReplayPosition run(replay, *replay.Seed, d.display, d.sound);
    run.OnFrame = [&](std::uint64_t frame) {
      const std::string line = TraceLine(run.Form(), frame, d.sound.TakeStarted(), true);
      if (std::find(std::begin(targets), std::end(targets), frame) != std::end(targets))
        straight[frame] = {line, PictureHash(d.display)};
    };
    PlayDrawingEachFrame(run);
    last = run.Frame();
    straight[last] = {TraceLine(run.Form(), last, {}, true), PictureHash(d.display)};
  }
  ASSERT_EQ(straight.size(), std::size(targets) + 1);

  // Back and forth between them, from a position that has gone further.
  TFontLibrary fonts;
  CountingDraw display(fonts);
  THeadlessSound sound(true);
  std::unique_ptr<TReplayPosition> at;
  const std::uint64_t order[] = {4321, 777, 2500, 1, 2, 4321, 2};
  for (std::uint64_t frame : order) {
    at = SeekReplay(std::move(at), replay, *replay.Seed, frame, display, sound);
    ASSERT_EQ(at->Frame(), frame);
    // Back one frame, and that one run with its line written, as the
    // straight run wrote it (with the sounds of that frame alone).
    std::string line;
    at = SeekReplay(std::move(at), replay, *replay.Seed, frame - 1, display, sound);
    sound.TakeStarted();
    at->OnFrame = [&](std::uint64_t f) { line = TraceLine(at->Form(), f, sound.TakeStarted(), true); };
    display.Flips = 0;
    at->RunTo(frame);
    EXPECT_EQ(line, straight[frame].first) << "frame " << frame;
    EXPECT_EQ(PictureHash(display), straight[frame].second) << "frame " << frame;
    at->OnFrame = {};
  }
  // The frames run on the way are not drawn: going to the last frame from
  // the start hands the screen one picture.
  at.reset();
  display.Flips = 0;
  at = SeekReplay(std::move(at), replay, *replay.Seed, last, display, sound);
  EXPECT_EQ(display.Flips, 1);
  // Past the end it stops on the last frame, drawn as the straight run drew
  // it (over a picture that is no frame's).
  at.reset();
  display.Surface().Fill(0x123456);
  at = SeekReplay(std::move(at), replay, *replay.Seed, UINT64_MAX, display, sound);
  EXPECT_EQ(at->Frame(), last);
  EXPECT_EQ(TraceLine(at->Form(), last, {}, true), straight[last].first);
  EXPECT_EQ(PictureHash(display), straight[last].second);
  EXPECT_EQ(at->RunTo(UINT64_MAX), last);
  EXPECT_TRUE(at->Ended());
}

}  // namespace
