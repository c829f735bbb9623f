// The table of the best scores, its text in both versions, and the times
// of kept games' names and of the table's dates across a change of the clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "records/KeptFiles.h"
#include "records/RecordTime.h"
#include "records/ScoreTable.h"
#include "tests/Scores.h"
#include "tests/TempFiles.h"

namespace {

TEST(ScoreTable, KeepsTheTenBestWithTheEarlierGameFirstAmongEquals) {
  TScoreTable t;
  struct Step {
    std::int32_t score;
    int place;
  };
  // Places as each game comes in.
  const Step steps[] = {{500, 1}, {300, 2}, {900, 1}, {300, 4},  {0, 5},   {700, 2},  {100, 6}, {100, 7},
                        {50, 8},  {800, 2}, {60, 9},  {10, 0},   {1000, 1}, {55, 0},  {0, 0}};
  int day = 10;
  for (const Step& s : steps) EXPECT_EQ(t.Enter(Entry(s.score, December(++day))), s.place) << s.score;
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
  // The same game entered again (a crash between two writes) stays where
  // it is, once.
  const TScoreTable before = t;
  EXPECT_EQ(t.Enter(Entry(300, December(14))), 7);
  EXPECT_EQ(t.Entries, before.Entries);
}

TEST(ScoreTable, DamagedLinesCostOnlyThemselves) {
  TScoreTable t;
  for (int i = 0; i < 4; ++i) t.Enter(Entry(1000 - i * 100, "2026-12-14T19:30:1" + std::to_string(i) + "Z"));
  t.Entries[1].Name = "Ann Lee";
  t.Entries[2].Name = "Zoë 東";
  const std::string good = FormatScoreTable(t);
  EXPECT_EQ(good.substr(0, good.find('\n')), "zephra-scores 3");
  EXPECT_EQ(ParseScoreTable(good).BadLine, 0);
  EXPECT_EQ(ParseScoreTable(good).Table.Entries, t.Entries);

  struct Case {
    const char* what;
    std::string text;
    int badLine;
    std::vector<std::int32_t> kept;
  };
  const std::string head = "zephra-scores 2\n";
  const std::string when = " 2026-12-14T19:30:10Z ";
  const Case cases[] = {
      {"cut in the last line", head + "900 5" + when + "a.replay\n800 5 2026-12-1", 3, {900}},
      {"a score that is no number", head + "9x0 5" + when + "a.replay\n800 5" + when + "b.replay\n", 2, {800}},
      {"a negative score", head + "-5 5" + when + "a.replay\n", 2, {}},
      {"no replay named", head + "900 5 2026-12-14T19:30:10Z\n700 1" + when + "b.replay\n", 2, {700}},
      {"a path for a name", head + "900 5" + when + "../../x\n", 2, {}},
      {"a local date in version 2", head + "900 5 2026-12-14 19:30:10 a.replay\n", 2, {}},
      {"out of order and more than ten: not damage",
       head + "1 1" + when + "a.replay\n5 1" + when + "b.replay\n" + [&] {
         std::string more;
         for (int i = 0; i < 10; ++i) more += std::to_string(10 + i) + " 1" + when + "c.replay\n";
         return more;
       }(), 0, {19, 18, 17, 16, 15, 14, 13, 12, 11, 10}},
      {"version 1, its dates local", "zephra-scores 1\n900 5 2026-12-14 19:30:10 a.replay\n", 0, {900}},
      {"version 1 with a date of version 2", "zephra-scores 1\n900 5" + when + "a.replay\n", 2, {}},
      {"version 2, no names: a tab is the file's own", head + "900 5" + when + "a b\tc.replay\n", 0, {900}},
      {"names in version 3", "zephra-scores 3\n900 5" + when + "a.replay\tAnn Lee\n800 5" + when + "b.replay\n", 0,
       {900, 800}},
      {"a name too long, or with a control", "zephra-scores 3\n900 5" + when + "a.replay\tAbcdefghijklm\n800 5" + when +
       "b.replay\tA\x01\n700 5" + when + "c.replay\n", 2, {700}},
      {"another file", "<html>\n", 1, {}},
      {"empty: its bytes were lost", "", 1, {}},
      {"zeros", std::string(40, '\0'), 1, {}},
  };
  for (const Case& c : cases) {
    const TScoreText p = ParseScoreTable(c.text);
    EXPECT_EQ(p.BadLine, c.badLine) << c.what;
    EXPECT_EQ(p.BadLine == 0, p.What.empty()) << c.what;
    EXPECT_EQ(Scores(p.Table), c.kept) << c.what;
  }
  // A newer program's table is not damaged: only not this one's to read.
  const TScoreText newer = ParseScoreTable("zephra-scores 4\nwhatever it holds\n");
  EXPECT_EQ(newer.Version, 4);
  EXPECT_EQ(newer.BadLine, 0);
}

// Names and dates in UTC sort by time across a change of the clock; the
// older ones, in local time, read as the local time they were.
TEST(RecordTime, NamesAndDatesOrderByTimeAcrossAClockChange) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows' C library takes no rule of summer time in TZ";
#endif
  // Central Europe, whose clocks went from 02:00 to 03:00 on 2026-03-29.
  CentralEurope zone;
  EXPECT_EQ(WhenTime("2026-03-29 01:30:00"), WhenTime("2026-03-29T00:30:00Z"));  // CET, UTC+1
  EXPECT_EQ(WhenTime("2026-03-29 03:30:00"), WhenTime("2026-03-29T01:30:00Z"));  // CEST, UTC+2
  EXPECT_EQ(StemTime("2026-03-29_033000"), StemTime("2026-03-29T013000Z"));
  EXPECT_EQ(UtcStem(*StemTime("2026-03-29_033000")), "2026-03-29T013000Z");
  EXPECT_EQ(LocalWhen("2026-03-29T01:30:00Z", "%H:%M"), "03:30");
  for (const char* bad : {"2026-03-29", "2026-13-29T013000Z", "2026-03-29T013000", "x026-03-29T013000Z"})
    EXPECT_FALSE(StemTime(bad)) << bad;

  // By name the older names come after every new one of that day; by time
  // they fall between.
  TempFolder dir;
  const char* names[] = {"2026-03-29T010000Z_5.replay", "2026-03-29_013000_3.replay", "2026-03-29_033000_4.replay",
                         "2026-03-29T003500Z_1.replay", "2026-03-29T003500Z-2_2.replay", "2026-03-29T003500Z.part.replay",
                         "mine.replay"};
  for (const char* n : names) WriteFile(dir.path / n, "");
  std::vector<std::string> order;
  for (const TKeptFile& f : ListKeptFiles(dir.path.string())) order.push_back(f.Name);
  EXPECT_EQ(order, (std::vector<std::string>{"2026-03-29_013000_3.replay", "2026-03-29T003500Z.part.replay",
                                             "2026-03-29T003500Z_1.replay", "2026-03-29T003500Z-2_2.replay",
                                             "2026-03-29T010000Z_5.replay", "2026-03-29_033000_4.replay",
                                             "mine.replay"}));
  // An older table reads in its local time and is written in UTC.
  const TScoreText old = ParseScoreTable("zephra-scores 1\n900 5 2026-03-29 03:30:00 a.replay\n");
  ASSERT_EQ(old.Table.Entries.size(), 1u);
  EXPECT_EQ(old.Table.Entries[0].When, "2026-03-29T01:30:00Z");
  EXPECT_EQ(FormatScoreTable(old.Table).substr(16), "# score, game frames (16 ms each), date and time of its start, "
                                                    "replay file, tab, name\n900 5 2026-03-29T01:30:00Z a.replay\n");
  EXPECT_EQ(ShowScoreTable(old.Table), " 1.        900  2026-03-29 03:30    0:00  -             a.replay\n");
  TScoreTable named = old.Table;
  named.Entries[0].Name = "Zoë";
  EXPECT_EQ(ShowScoreTable(named), " 1.        900  2026-03-29 03:30    0:00  Zoë           a.replay\n");
}
}  // namespace
