// The best scores over a live game's title and a game's end over the
// window: in their own regions, clear of the title's texts and of the
// playfield, and only where the game followed stands on its title.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "devices/Platform.h"
#include "overlays/Hints.h"
#include "overlays/Regions.h"
#include "overlays/ScoreBoard.h"
#include "records/RecordTime.h"
#include "records/Records.h"
#include "sprites/GameContext.h"
#include "tests/OverlayTesting.h"

namespace fs = std::filesystem;

namespace {

bool Within(const TRect& box, const TRect& region) {
  return box.Left >= region.Left && box.Right <= region.Right && box.Top >= region.Top && box.Bottom <= region.Bottom;
}

class ScoreBoardTest : public ::testing::Test {
 protected:
  ScoreBoardTest() {
    static int n = 0;
    folder = fs::temp_directory_path() / ("zephra-board-test-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
    fs::remove_all(folder);
    fs::create_directories(folder);
    GameState = gsTitle;
  }
  ~ScoreBoardTest() override {
    board.reset();
    scores.reset();
    records.reset();  // all written before the folder goes
    fs::remove_all(folder);
    GameState = gsTitle;
  }
  // The player's records, with a table of games as a program before left
  // it (in local time 19:30, whatever the zone).
  TPlayerRecords& Table(int games) {
    TScoreTable table;
    for (int i = 0; i < games; ++i) {
      std::tm local{};
      local.tm_year = 126, local.tm_mon = 11, local.tm_mday = 10 + i, local.tm_hour = 19, local.tm_min = 30;
      local.tm_isdst = -1;
      table.Enter({1000 * (i + 1), static_cast<std::uint64_t>(625 * (i + 1)), UtcWhen(std::mktime(&local)),
                   "game" + std::to_string(i + 1) + ".replay", ""});
    }
    std::ofstream(folder / "scores.txt") << FormatScoreTable(table);
    return Records();
  }
  TPlayerRecords& Records() {
    board.reset();
    scores.reset();
    records = std::make_unique<TPlayerRecords>(folder.string(), 100);
    records->OnTrouble = [this](const TTrouble& t) { said.push_back(t.Line); };
    records->Flush();
    records->Poll();
    return *records;
  }
  TScoreBoard& Board() {
    scores = std::make_unique<TRecordsScores>(records.get());
    board = std::make_unique<TScoreBoard>(*scores, layer, "Tab 1-0 choose  R watch", [this] { return now; });
    board->Follow(&game);
    return *board;
  }
  TNotingCanvas Drawn() {
    TNotingCanvas c;
    window.Draw(c);
    return c;
  }

  fs::path folder;
  TScoreBoard::TClock::time_point now{std::chrono::hours(1)};
  std::vector<std::string> said;
  TLifecycle game;  // GameState says where it stands
  TBareWindow window;
  TOverlayLayer layer{window, "face"};
  std::unique_ptr<TPlayerRecords> records;
  std::unique_ptr<TRecordsScores> scores;
  std::unique_ptr<TScoreBoard> board;
};

TEST_F(ScoreBoardTest, TheTableIsOverTheTitlesBoxClearOfItsTextsAndOnlyOnTheTitle) {
  Table(12);
  ASSERT_EQ(records->Table().Entries.size(), 10u);
  TScoreBoard& board = Board();
  const TNotingCanvas c = Drawn();
  // Heading, the rows the region holds of text 15 pixels tall, keys.
  ASSERT_EQ(c.texts.size(), 11u);
  EXPECT_EQ(c.texts[0].Text, "BEST SCORES");
  EXPECT_EQ(c.texts[1].Text, " 1  12000 12-21 19:30  2:00");
  EXPECT_EQ(c.texts[9].Text, " 9   4000 12-13 19:30  0:40");
  EXPECT_EQ(c.texts[10].Text, "Tab 1-0 choose  R watch");
  // The title's own texts, as its picture has them, are left clear.
  const TRect title[] = {{114, 102, 507, 139}, {121, 207, 416, 252}, {111, 303, 222, 315}, {181, 364, 471, 384}};
  for (const TRect& box : c.boxes) {
    EXPECT_TRUE(Within(box, Regions::TitleTable));
    for (const TRect& t : title) EXPECT_FALSE(OverlapRect(box, t));
  }
  // In play, and between games, nothing, and no keys.
  for (std::uint8_t state : {gsPlay, gsReset}) {
    GameState = state;
    EXPECT_TRUE(Drawn().boxes.empty());
    EXPECT_EQ(board.Keys(), TKeySet::Play);
    EXPECT_FALSE(board.Take(TWindowKey::WatchEntry));
  }
  // Before any game there is no table to show.
  GameState = gsTitle;
  EXPECT_TRUE(said.empty());
  fs::remove(folder / "scores.txt");
  Table(0);
  Board();
  EXPECT_TRUE(Drawn().boxes.empty());
}

// Every row a table can hold, the widest scores and lengths among them,
// fits its region in the game's own font.
TEST_F(ScoreBoardTest, EveryRowFitsTheTablesRegion) {
  TScoreTable table;
  for (int i = 0; i < 10; ++i)
    table.Enter({i == 0 ? 2147483647 : 99999 * (i + 1), i == 1 ? 900000ull : 625ull * (i + 1),
                 "2026-12-" + std::to_string(10 + i) + "T19:30:12Z", "game.replay", "Wwwwwwwwwwww"});
  std::ofstream(folder / "scores.txt") << FormatScoreTable(table);
  Records();
  TBareWindow real;
  TOverlayLayer measured(real, "ＭＳ ゴシック");
  TRecordsScores source(records.get());
  TScoreBoard shown(source, measured, TableHint(DefaultSettings()));
  shown.Follow(&game);
  // At its own size, all ten rows and the keys; on a phone's page by touch,
  // grown to read, as many rows as the region holds, the chosen among them,
  // and no keys.
  for (const bool phone : {false, true})
    for (std::size_t chosen = 0; chosen < 10; ++chosen) {
      SCOPED_TRACE(std::to_string(chosen) + (phone ? " on a phone" : ""));
      measured.SetTouch(phone);
      shown.Take(static_cast<TWindowKey>(static_cast<int>(TWindowKey::Entry1) + static_cast<int>(chosen)));
      TFontCanvas c;
      c.smallest = phone ? MostReadablePoints : 0;
      real.Draw(c);
      if (!phone) {
        ASSERT_EQ(c.texts.size(), 12u);
      }
      char place[4];
      std::snprintf(place, sizeof place, "%2zu ", chosen + 1);
      int lit = 0, keys = 0;
      for (const auto& t : c.texts) {
        EXPECT_GE(t.Font.Points, c.smallest) << t.Text;
        keys += t.Text == TableHint(DefaultSettings());
        lit += t.Font.Back == clWhite && t.Text.rfind(place, 0) == 0;
      }
      EXPECT_EQ(lit, 1) << c.All();
      EXPECT_EQ(keys, phone ? 0 : 1) << c.All();
      for (const TRect& box : c.boxes) EXPECT_TRUE(Within(box, Regions::TitleTable));
    }
  EXPECT_EQ(measured.Overflows(), 0);
}

TEST_F(ScoreBoardTest, KeysChooseAGameOnTheTitleAndRWatchesItsReplay) {
  Table(3);
  TScoreBoard& board = Board();
  EXPECT_EQ(board.Keys(), TKeySet::Title);
  struct Case {
    TWindowKey key;
    std::size_t chosen;
  };
  const Case cases[] = {
      {TWindowKey::NextEntry, 1},
      {TWindowKey::NextEntry, 2},
      {TWindowKey::NextEntry, 0},  // round to the first
      {TWindowKey::PreviousEntry, 2},
      {TWindowKey::Entry1, 0},
      {static_cast<TWindowKey>(static_cast<int>(TWindowKey::Entry1) + 2), 2},
      {TWindowKey::Entry10, 2},  // no tenth game: it stays
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(board.Take(c.key));
    EXPECT_EQ(board.Chosen(), c.chosen);
  }
  EXPECT_FALSE(board.TakeChoice());
  EXPECT_TRUE(board.Take(TWindowKey::WatchEntry));
  // The third best is the first game of the table made (1000).
  EXPECT_EQ(board.TakeChoice(), (folder / "replays" / "game1.replay").string());
  EXPECT_FALSE(board.TakeChoice());
  // The controls' own keys are theirs.
  for (TWindowKey k : {TWindowKey::Pause, TWindowKey::Escape, TWindowKey::Fullscreen}) EXPECT_FALSE(board.Take(k));
}

TEST_F(ScoreBoardTest, AGameThatEndsShowsItsScoreAndPlaceForAFewSecondsNeverOverThePlayfield) {
  Table(3);
  TScoreBoard& board = Board();
  // The keeper has entered a game of 2500 as the second best: the table
  // holds it at once, before it is written.
  TKeptGame kept;
  kept.Entry = {2500, 900, "2026-12-20T20:00:00Z", "new.replay", ""};
  kept.Place = records->EndGame(records->StartGame("2026-12-20T200000Z", "zephra-replay 2\n"), kept.Entry, true);
  ASSERT_EQ(kept.Place, 2);
  board.GameEnded(kept);
  EXPECT_EQ(board.Word(), "GAME OVER  SCORE 2500  2nd best");
  EXPECT_EQ(board.Chosen(), 1u);  // and it is the game chosen
  EXPECT_EQ(board.Table().Entries.size(), 4u);
  // On the title and between games along the top border; with the next
  // game under way, at the foot of the side panel.
  const std::pair<std::uint8_t, TRect> places[] = {
      {gsTitle, Regions::TitleTop}, {gsReset, Regions::TitleTop}, {gsPlay, Regions::PanelFoot}};
  for (const auto& [state, region] : places) {
    GameState = state;
    const TNotingCanvas c = Drawn();
    bool found = false;
    for (const auto& t : c.texts) {
      if (t.Text.find("SCORE 2500") == std::string::npos) continue;
      found = true;
      EXPECT_TRUE(Within({t.X, t.Y, t.X + 6 * static_cast<int>(t.Text.size()), t.Y + 15}, region)) << t.Text;
    }
    EXPECT_TRUE(found) << int(state);
  }
  now += TScoreBoard::ShowFor;
  EXPECT_EQ(board.Word(), "");
  GameState = gsPlay;
  EXPECT_TRUE(Drawn().boxes.empty());

  // Not among the best, a game without a point, and a practice game.
  TKeptGame low = kept;
  low.Place = 0;
  board.GameEnded(low);
  EXPECT_EQ(board.Word(), "GAME OVER  SCORE 2500  not among the best");
  TKeptGame none = low;
  none.Entry.Score = 0;
  board.GameEnded(none);
  EXPECT_EQ(board.Word(), "GAME OVER  SCORE 0  no points: not ranked");
  low.Practice = true;
  board.GameEnded(low);
  EXPECT_EQ(board.Word(), "PRACTICE OVER  SCORE 2500  a practice game");
  EXPECT_EQ(layer.Overflows(), 0);
}

TEST(ScoreBoard, PlacesAreWrittenAsOrdinals) {
  const std::map<int, std::string> places = {{1, "1st"},   {2, "2nd"},   {3, "3rd"},   {4, "4th"},  {10, "10th"},
                                              {11, "11th"}, {12, "12th"}, {13, "13th"}, {21, "21st"}, {22, "22nd"}};
  for (const auto& [n, text] : places) EXPECT_EQ(PlaceText(n), text);
}

}  // namespace
