// Replays as players keep and watch them: the keyed lines of the file, the
// writer that streams a run to disk, the pace a replay is watched at and
// going to any frame of it. (The games kept, with the best scores:
// records_test.cpp, keeper_test.cpp.)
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

#include "devices/Display.h"
#include "devices/Sound.h"
#include "devices/sound/HeadlessSound.h"
#include "devices/video/HeadlessDisplay.h"
#include "replays/Replay.h"
#include "replays/ReplayPace.h"
#include "replays/ReplaySeek.h"
#include "replays/ReplayWriter.h"
#include "tests/Play.h"
#include "tests/TempFiles.h"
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

// Whose game it is: the player's name, to be shown, set again at the game's
// end without a byte of the rest changed.
TEST(ReplayFormat, ThePlayersNameReadsAndIsSetInPlace) {
  const std::string text = "zephra-replay 2\nprogram zephra 1\nname   Ann   Lee\nseed 4\n16*3\n1 up\n";
  const TReplay r = ParseReplay(text, "run.replay");
  EXPECT_EQ(r.Name, "Ann Lee");
  EXPECT_EQ(FormatReplay(r), "zephra-replay 2\nprogram zephra 1\nseed 4\nname Ann Lee\n16*3\n1 up\n");
  EXPECT_EQ(ParseReplay("zephra-replay 2\nseed 4\n16\n", "run.replay").Name, "");
  const std::pair<std::string, std::string> cases[] = {
      {text, "zephra-replay 2\nprogram zephra 1\nname Zoë\nseed 4\n16*3\n1 up\n"},  // replaced where it was
      {"zephra-replay 2\nseed 4\n16\n", "zephra-replay 2\nname Zoë\nseed 4\n16\n"},  // put after the first line
      {"zephra-replay 1\n16\n", "zephra-replay 1\n16\n"},  // version 1 has no keyed lines: nowhere
  };
  EXPECT_EQ(SetReplayName(cases[0].first, "Zoë"), cases[0].second);
  EXPECT_EQ(SetReplayName(cases[1].first, "Zoë"), cases[1].second);
  EXPECT_EQ(ParseReplay(SetReplayName(text, "Zoë"), "x").Runs, r.Runs);
  EXPECT_EQ(SetReplayName(text, ""), "zephra-replay 2\nprogram zephra 1\nseed 4\n16*3\n1 up\n");
  EXPECT_EQ(ErrorOf("zephra-replay 2\nname Abcdefghijklm\n"),
            "run.replay:2: 'name' needs the player's name, 1 to 12 printable characters (the name is longer than 12 "
            "characters)");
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
