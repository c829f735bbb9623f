// The board: what a request carries, what a replay plays to, and the server
// with each store (SQLite always; PostgreSQL when ZEPHRA_BOARD_PG names a
// server to make databases on, as board/tests/postgres.py does under CTest).
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <limits>
#include <set>
#include <thread>

#include <libpq-fe.h>
#include <sqlite3.h>

#include "replays/ReplaySeek.h"
#include "board/RandomGames.h"
#include "board/Request.h"
#include "board/Server.h"
#include "board/Store.h"
#include "board/Verifier.h"
#include "devices/sound/HeadlessSound.h"
#include "devices/video/HeadlessDisplay.h"
#include "sprites/GameContext.h"

namespace fs = std::filesystem;

namespace {

// The HTTP library writes to sockets without MSG_NOSIGNAL (as Debian builds
// it): a peer gone is an error, as in the server, not the end of the tests.
const bool SigpipeIgnored = (std::signal(SIGPIPE, SIG_IGN), true);

// ---- What a request carries ----

TEST(BoardRequest, NamesAreCleanedOrRefused) {
  struct Case {
    std::string raw;
    std::optional<std::string> name;
  };
  const Case cases[] = {
      {"Ada", "Ada"},
      {"  Ada   Lovelace ", "Ada Lovelace"},
      {"a\tb", "a b"},
      {"\xe3\x82\xbc\xe3\x83\x95\xe3\x83\xa9", "\xe3\x82\xbc\xe3\x83\x95\xe3\x83\xa9"},  // three kana
      {"123456789012", "123456789012"},
      {"1234567890123", std::nullopt},                                              // 13 characters
      {"\xe3\x82\xbc\xe3\x82\xbc\xe3\x82\xbc\xe3\x82\xbc\xe3\x82\xbc\xe3\x82\xbc"   // 12 kana: 36 bytes
       "\xe3\x82\xbc\xe3\x82\xbc\xe3\x82\xbc\xe3\x82\xbc\xe3\x82\xbc\xe3\x82\xbc",
       "\xe3\x82\xbc\xe3\x82\xbc\xe3\x82\xbc\xe3\x82\xbc\xe3\x82\xbc\xe3\x82\xbc"
       "\xe3\x82\xbc\xe3\x82\xbc\xe3\x82\xbc\xe3\x82\xbc\xe3\x82\xbc\xe3\x82\xbc"},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"a\nb", std::nullopt},
      {"a\x7f", std::nullopt},
      {"ab\xe2\x80\xae", std::nullopt},  // right-to-left override
      {"a\xe2\x80\x8b", std::nullopt},   // zero-width space
      {"a\xef\xbb\xbf", std::nullopt},   // byte order mark
      {"\xc3\x28", std::nullopt},        // not UTF-8
      {"\xc0\xaf", std::nullopt},        // overlong
      {"\xed\xa0\x80", std::nullopt},    // a surrogate
      {"<b>&amp;", "<b>&amp;"},          // markup is text: the page shows it as such
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(CleanName(c.raw, why), c.name) << "[" << c.raw << "] " << why;
    if (!c.name) {
      EXPECT_FALSE(why.empty()) << c.raw;
    }
  }
}

TEST(BoardRequest, PeriodsPagesAndIds) {
  EXPECT_EQ(ParsePeriod(""), TPeriod::All);
  EXPECT_EQ(ParsePeriod("all"), TPeriod::All);
  EXPECT_EQ(ParsePeriod("week"), TPeriod::Week);
  for (const char* bad : {"Week", "month", "week ", "all;"}) EXPECT_FALSE(ParsePeriod(bad)) << bad;
  EXPECT_EQ(ParsePage(""), 1u);
  EXPECT_EQ(ParsePage("7"), 7u);
  EXPECT_EQ(ParsePage("100000"), 100000u);
  for (const char* bad : {"0", "-1", "+1", "01", "1e3", "100001", "18446744073709551617", " 1", "1x"})
    EXPECT_FALSE(ParsePage(bad)) << bad;
  EXPECT_EQ(ParseId("12"), 12);
  for (const char* bad : {"0", "-3", "x", "", "99999999999999999999"}) EXPECT_FALSE(ParseId(bad)) << bad;
}

TEST(BoardRequest, JsonAndAddresses) {
  EXPECT_EQ(JsonString("a\"b\\c\n</script>"), "\"a\\\"b\\\\c\\n\\u003c/script\\u003e\"");
  EXPECT_EQ(JsonString("\xff"), "\"\\ufffd\"");
  EXPECT_EQ(RateKey("192.0.2.7"), "192.0.2.7");
  EXPECT_EQ(RateKey("::ffff:192.0.2.7"), "192.0.2.7");
  // One IPv6 subscriber's network is one key.
  EXPECT_EQ(RateKey("2001:db8:1:2::1"), RateKey("2001:db8:1:2:ffff::9"));
  EXPECT_NE(RateKey("2001:db8:1:2::1"), RateKey("2001:db8:1:3::1"));
  EXPECT_EQ(RateKey("not an address"), "");
}

TEST(BoardRequest, TheWeekStartsOnMondayAtMidnightUtc) {
  const std::int64_t monday = 1797206400;  // 2026-12-14 00:00:00 UTC, a Monday
  ASSERT_EQ(UtcTime(monday), "2026-12-14T00:00:00Z");
  const std::pair<std::int64_t, std::int64_t> cases[] = {
      {monday, monday},
      {monday + 1, monday},
      {monday - 1, monday - 7 * 86400},               // Sunday 23:59:59
      {monday + 7 * 86400 - 1, monday},               // the next Sunday 23:59:59
      {monday + 7 * 86400, monday + 7 * 86400},       // the next Monday
      {0, -3 * 86400},                                // 1970-01-01, a Thursday
  };
  for (const auto& [t, start] : cases) EXPECT_EQ(WeekStart(t), start) << UtcTime(t);
}

TEST(BoardRateLimiter, CountsEachAddressAndForgetsIt) {
  TRateLimiter limiter(3);
  int retry = 0;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.Take("a", 100, retry));
  EXPECT_FALSE(limiter.Take("a", 100, retry));
  EXPECT_EQ(retry, 21);  // a token each 20 s
  EXPECT_TRUE(limiter.Take("b", 100, retry));
  EXPECT_TRUE(limiter.Take("a", 121, retry));
  // A minute on, both buckets are full again: neither address is kept.
  EXPECT_TRUE(limiter.Take("c", 300, retry));
  EXPECT_EQ(limiter.Kept(), 1u);
}

// ---- Games ----

// What the game's own loop makes of a replay, apart from the board's code:
// the score when the first game ends (or at the replay's end).
std::int32_t ScoreOf(const std::string& text) {
  const TReplay replay = ParseReplay(text, "reference");
  TFontLibrary fonts;
  THeadlessDisplay display(fonts);
  THeadlessSound sound(true);
  TReplayPosition run(replay, replay.Seed.value_or(0), display, sound);
  bool played = false, over = false;
  std::int32_t score = 0;
  run.OnFrame = [&](std::uint64_t) {
    sound.TakeStarted();
    if (over) return;
    if (GameState == gsPlay) played = true;
    if (played) score = Score;
    if (played && GameState != gsPlay) over = true;
  };
  run.RunTo(std::numeric_limits<std::uint64_t>::max());
  return score;
}

// Games of random play, made once: the first few that score.
struct Games {
  std::vector<std::string> Text;
  std::vector<TVerdict> Verdict;
};
const Games& Scoring() {
  static const Games games = [] {
    Games g;
    for (std::uint32_t seed = 1; g.Text.size() < 6 && seed < 400; ++seed) {
      TVerdict v;
      const std::string text = RandomGame(seed, 6000, v);
      if (v.Taken && v.Ended && v.Score > 0) {
        g.Text.push_back(text);
        g.Verdict.push_back(v);
      }
    }
    return g;
  }();
  return games;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  if (at == std::string::npos) return text;
  return text.replace(at, from.size(), to);
}

// The replay with no fire after its first lines: the ship shoots nothing.
std::string WithoutFire(const std::string& text) {
  std::string out;
  std::size_t line = 0, pos = 0;
  while (pos < text.size()) {
    const auto nl = text.find('\n', pos);
    std::string l = text.substr(pos, nl - pos);
    pos = nl + 1;
    if (++line > 8) l = Replace(l, " button1", "");
    out += l + "\n";
  }
  return out;
}

// The replay with another seed: another stage, another game.
std::string WithOtherSeed(const std::string& text) {
  TReplay r = ParseReplay(text, "edit");
  r.Seed = *r.Seed ^ 1u;
  return FormatReplay(r);
}

// ---- The server with each store ----

// A store made anew for each test: an SQLite file, or a PostgreSQL database.
class Stores {
 public:
  static std::vector<std::string> Kinds() {
    std::vector<std::string> kinds{"sqlite"};
    if (std::getenv("ZEPHRA_BOARD_PG_ADMIN")) kinds.push_back("postgresql");
    return kinds;
  }
  // Where a fresh store is.
  static std::string Fresh(const std::string& kind) {
    static std::atomic<int> n{0};
    const std::string name = "t" + std::to_string(::getpid()) + "_" + std::to_string(++n);
    if (kind == "sqlite") {
      const fs::path p = fs::temp_directory_path() / ("zephra-board-test-" + name + ".sqlite");
      fs::remove(p);
      return p.string();
    }
    const std::string admin = std::getenv("ZEPHRA_BOARD_PG_ADMIN");
    PGconn* c = PQconnectdb(admin.c_str());
    EXPECT_EQ(PQstatus(c), CONNECTION_OK) << PQerrorMessage(c);
    PQclear(PQexec(c, ("CREATE DATABASE " + name).c_str()));
    PQfinish(c);
    std::string url = admin;
    return url.replace(url.find("/postgres?"), 10, "/" + name + "?");
  }
};

// A port of the loopback in the range the tests may take.
int BindSomewhere(TBoardServer& server) {
  for (int port = 18300; port < 18400; ++port)
    if (server.Bind("127.0.0.1", port)) return port;
  return 0;
}

class BoardServerTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    where = Stores::Fresh(GetParam());
    store = OpenStore(where);
    ASSERT_FALSE(Scoring().Text.empty());
  }
  void TearDown() override {
    Stop();
    store.reset();
    if (GetParam() == "sqlite")
      for (const char* end : {"", "-wal", "-shm"}) fs::remove(where + end);
  }
  void Start(TBoardOptions o = {}) {
    o.UploadsPerMinute = uploadsPerMinute;
    o.RequestsPerMinute = 0;
    o.Now = [this] { return now.load(); };
    server = std::make_unique<TBoardServer>(*store, verifier, o);
    port = BindSomewhere(*server);
    ASSERT_NE(port, 0) << "no port free from 18300 to 18399";
    thread = std::thread([this] { server->Listen(); });
    client = std::make_unique<httplib::Client>("127.0.0.1", port);
    client->set_read_timeout(60);
  }
  void Stop() {
    if (!server) return;
    server->Stop();
    thread.join();
    server.reset();
  }
  httplib::Result Send(const std::string& name, const std::string& replay, const std::string& file = "game.replay") {
    return client->Post("/api/games", httplib::MultipartFormDataItems{{"name", name, "", ""},
                                                                      {"replay", replay, file, "text/plain"}});
  }
  // The table's entries: (name, score) best first.
  std::vector<std::pair<std::string, int>> Table(const std::string& query) {
    auto res = client->Get(("/api/table?" + query).c_str());
    EXPECT_TRUE(res && res->status == 200) << query;
    std::vector<std::pair<std::string, int>> out;
    if (!res) return out;
    const std::string& b = res->body;
    for (std::size_t at = 0; (at = b.find("\"name\":\"", at)) != std::string::npos; ++at) {
      const auto end = b.find('"', at + 8);
      out.emplace_back(b.substr(at + 8, end - at - 8), std::atoi(b.c_str() + b.find("\"score\":", at) + 8));
    }
    return out;
  }

  std::string where;
  std::unique_ptr<TStore> store;
  TInProcessVerifier verifier;
  std::unique_ptr<TBoardServer> server;
  std::thread thread;
  std::unique_ptr<httplib::Client> client;
  int port = 0;
  int uploadsPerMinute = 0;
  std::atomic<std::int64_t> now{1797206400 + 3 * 86400};  // a Thursday
};

TEST_P(BoardServerTest, ForgedScoresAreRefusedOrScoredByWhatTheyPlay) {
  Start();
  const std::string game = Scoring().Text[0];
  const std::int32_t score = Scoring().Verdict[0].Score;
  ASSERT_EQ(ScoreOf(game), score);
  // The edits below change the score (without fire, only what the ship
  // rams scores): the board must see that.
  ASSERT_LT(ScoreOf(WithoutFire(game)), score);
  const std::string cut = game.substr(0, game.size() * 3 / 5);  // inside a line
  std::string zeros = "zephra-replay 2\nprogram " + std::string(VersionText) + "\nseed 1\n";
  for (int i = 0; i < 1000000; ++i) zeros += "0\n";
  const std::string longest = "zephra-replay 2\nprogram " + std::string(VersionText) + "\nseed 1\n16*3\n16 button1\n16*900001\n";
  struct Case {
    const char* what;
    std::string replay;
    std::string file = "game.replay";
    int status = 201;
    const char* reason = "";  // in the refusal
  };
  const Case cases[] = {
      // The file's name claims a score; the board plays the file.
      {"a name claiming another score", game, "2026-12-14_193012_999999.replay"},
      {"an edited replay: no fire", WithoutFire(game)},
      {"an edited replay: another seed", WithOtherSeed(game)},
      {"a truncated file", cut},
      {"a practice game", Replace(game, "\nseed", "\npractice boss2 12\nseed"), "", 422, "practice"},
      {"another version", Replace(game, VersionText, "zephra 0.4.9.1"), "", 422, "made by 'zephra 0.4.9.1'"},
      {"a file of the first format", "zephra-replay 1\nseed 3\n16*3\n16 button1\n16*100\n", "", 422, "which program"},
      {"a million lines of zeros", zeros, "", 422, "no Zephra replay (line 4"},
      {"longer than any game", longest, "", 422, "longer than any real game"},
      {"two games", game + "16*400\n16 button1\n16*400\n", "", 422, "holds 2 games"},
      {"no game", "zephra-replay 2\nprogram " + std::string(VersionText) + "\nseed 3\n16*100\n", "", 422, "no game"},
      {"not text", std::string("\x89PNG\r\n\x1a\n\0\0", 10), "", 422, "no Zephra replay"},
  };
  for (const Case& c : cases) {
    auto res = Send("Forger", c.replay, c.file.empty() ? "game.replay" : c.file);
    ASSERT_TRUE(res) << c.what;
    EXPECT_EQ(res->status, c.status) << c.what << ": " << res->body;
    if (c.status == 422) {
      EXPECT_NE(res->body.find(c.reason), std::string::npos) << c.what << ": " << res->body;
      continue;
    }
    // Entered with what the replay plays to, by the game's own loop.
    const std::int32_t plays = ScoreOf(c.replay);
    EXPECT_NE(res->body.find("\"score\":" + std::to_string(plays) + ","), std::string::npos)
        << c.what << " plays to " << plays << ": " << res->body;
    EXPECT_NE(res->body.find("\"score\":" + std::to_string(plays) + ","), std::string::npos) << c.what;
  }
  // Nothing else comes in beside the name and the file: no score, above all.
  auto res = client->Post("/api/games", httplib::MultipartFormDataItems{{"name", "Forger", "", ""},
                                                                       {"score", "999999", "", ""},
                                                                       {"replay", game, "g.replay", "text/plain"}});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 400) << res->body;
  // Over the size limit.
  res = Send("Forger", game + std::string(9u << 20, '#'));
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 413) << res->body;
  // The entries are those four games, each once, with the scores they play to.
  EXPECT_EQ(Table("period=all").size(), 4u);
}

TEST_P(BoardServerTest, TheSameGameSentTwiceIsOneEntry) {
  Start();
  const std::string game = Scoring().Text[1];
  auto first = Send("Ada", game);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 201) << first->body;
  // The same file again, then the same game written otherwise (line ends,
  // a comment, ticks after its end) under another name.
  std::string crlf;
  for (char c : game) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  for (const std::string& again : {game, "# my best\n" + crlf, game + "16*50\n"}) {
    auto res = Send("Bob", again);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200) << res->body;
    EXPECT_NE(res->body.find("\"entered\":false"), std::string::npos) << res->body;
    EXPECT_NE(res->body.find("\"name\":\"Ada\""), std::string::npos) << res->body;
  }
  const auto table = Table("period=all");
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0], std::make_pair(std::string("Ada"), static_cast<int>(Scoring().Verdict[1].Score)));
  // The file kept is the game as the board plays it, and plays to its score.
  auto file = client->Get("/replays/1.replay");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->status, 200);
  EXPECT_EQ(file->body, Scoring().Verdict[1].Text);
  EXPECT_EQ(ScoreOf(file->body), Scoring().Verdict[1].Score);
}

TEST_P(BoardServerTest, TheWeeksTableTurnsOverOnMondayAtMidnightUtc) {
  Start();
  const std::int64_t monday = 1797206400 + 7 * 86400;
  now = monday - 10;  // Sunday 23:59:50
  ASSERT_EQ(Send("Sunday", Scoring().Text[0])->status, 201);
  now = monday - 1;
  EXPECT_EQ(Table("period=week").size(), 1u);
  now = monday;
  EXPECT_TRUE(Table("period=week").empty());
  ASSERT_EQ(Send("Monday", Scoring().Text[1])->status, 201);
  const auto week = Table("period=week");
  ASSERT_EQ(week.size(), 1u);
  EXPECT_EQ(week[0].first, "Monday");
  EXPECT_EQ(Table("period=all").size(), 2u);
  auto res = client->Get("/api/table?period=week");
  EXPECT_NE(res->body.find("\"since\":\"2026-12-21T00:00:00Z\""), std::string::npos) << res->body;
}

TEST_P(BoardServerTest, TablesAreSortedAndPaged) {
  TBoardOptions o;
  o.PageSize = 2;
  Start(o);
  const Games& g = Scoring();
  std::vector<std::pair<int, std::string>> sent;
  for (std::size_t i = 0; i < g.Text.size(); ++i) {
    const std::string name = "P" + std::to_string(i);
    ASSERT_EQ(Send(name, g.Text[i])->status, 201);
    sent.emplace_back(g.Verdict[i].Score, name);
  }
  // Best first; of equal scores, the first received.
  std::stable_sort(sent.begin(), sent.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<std::pair<std::string, int>> all;
  for (int page = 1; page <= 4; ++page)
    for (const auto& e : Table("period=all&page=" + std::to_string(page))) all.push_back(e);
  ASSERT_EQ(all.size(), sent.size());
  for (std::size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(all[i].first, sent[i].second) << i;
    EXPECT_EQ(all[i].second, sent[i].first) << i;
  }
  for (const char* bad : {"period=month", "page=0", "page=x", "period=all&page=100001"}) {
    auto res = client->Get((std::string("/api/table?") + bad).c_str());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400) << bad;
  }
}

TEST_P(BoardServerTest, TwoStoresOnOneTableEnterEachGameOnce) {
  // Two servers' stores on one database, entering the same games at once.
  auto other = OpenStore(where);
  const Games& g = Scoring();
  auto enter = [&](TStore& s, int from) {
    for (std::size_t k = 0; k < g.Text.size() * 4; ++k) {
      const std::size_t i = (k + static_cast<std::size_t>(from)) % g.Text.size();
      TNewGame n;
      n.Hash = Sha256Hex(g.Verdict[i].Text);
      n.Name = "N" + std::to_string(i);
      n.Score = g.Verdict[i].Score;
      n.Frames = g.Verdict[i].Frames;
      n.Received = 1000 + static_cast<std::int64_t>(k);
      n.Program = VersionText;
      n.Replay = g.Verdict[i].Text;
      s.Enter(n);
    }
  };
  std::thread a(enter, std::ref(*store), 0), b(enter, std::ref(*other), 3);
  a.join();
  b.join();
  const TTablePage t = store->Table(0, 0, 100);
  EXPECT_EQ(t.Total, g.Text.size());
  std::set<std::int64_t> ids;
  for (const auto& e : t.Entries) ids.insert(e.Id);
  EXPECT_EQ(ids.size(), g.Text.size());
}

TEST_P(BoardServerTest, TheSchemaIsMigratedOnceAndANewerOneRefused) {
  Start();
  ASSERT_EQ(Send("Ada", Scoring().Text[0])->status, 201);
  Stop();
  store.reset();
  // Opened again: the same table, no migration run twice.
  store = OpenStore(where);
  EXPECT_EQ(store->Table(0, 0, 10).Total, 1u);
  store.reset();
  // A database a later board has written is not this board's to change.
  const std::string sql = "UPDATE board_schema SET version = 99";
  if (GetParam() == "sqlite") {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(where.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  } else {
    PGconn* c = PQconnectdb(where.c_str());
    PQclear(PQexec(c, sql.c_str()));
    PQfinish(c);
  }
  try {
    OpenStore(where);
    ADD_FAILURE() << "a store of schema 99 opened";
  } catch (const TStoreError& e) {
    EXPECT_NE(std::string(e.what()).find("version 99, newer"), std::string::npos) << e.what();
  }
  // A fresh store for TearDown to close, and remove.
  if (GetParam() == "sqlite")
    for (const char* end : {"", "-wal", "-shm"}) fs::remove(where + end);
  where = Stores::Fresh(GetParam());
  store = OpenStore(where);
}

INSTANTIATE_TEST_SUITE_P(Stores, BoardServerTest, ::testing::ValuesIn(Stores::Kinds()),
                         [](const auto& info) { return info.param; });

// ---- The door: names, limits, origins, headers ----

class BoardDoorTest : public BoardServerTest {};

TEST_P(BoardDoorTest, NamesLimitsOriginsAndHeaders) {
  uploadsPerMinute = 5;
  TBoardOptions o;
  o.Origins = {"https://zephra.example"};
  Start(o);
  const std::string game = Scoring().Text[0];
  for (const char* bad : {"", "   ", "a\x01", "thirteen char"}) {
    auto res = Send(bad, game);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400) << "[" << bad << "] " << res->body;
  }
  // Each send counts, taken or not: the fifth is the last of the minute.
  auto res = Send("Ada", game);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 201) << res->body;
  res = Send("Ada", game);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 429) << res->body;
  EXPECT_TRUE(res->has_header("Retry-After"));
  // A page elsewhere gets no answer it may read, and sends nothing.
  httplib::Headers foreign{{"Origin", "https://evil.example"}};
  res = client->Get("/api/table", foreign);
  EXPECT_FALSE(res->has_header("Access-Control-Allow-Origin"));
  res = client->Post("/api/games", foreign, httplib::MultipartFormDataItems{{"name", "x", "", ""}});
  EXPECT_EQ(res->status, 403);
  httplib::Headers named{{"Origin", "https://zephra.example"}};
  res = client->Get("/api/table", named);
  EXPECT_EQ(res->get_header_value("Access-Control-Allow-Origin"), "https://zephra.example");
  // The page and every answer carry the usual headers.
  for (const char* path : {"/", "/api/table", "/board.js", "/nothing"}) {
    res = client->Get(path);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->get_header_value("X-Content-Type-Options"), "nosniff") << path;
    EXPECT_EQ(res->get_header_value("X-Frame-Options"), "DENY") << path;
    EXPECT_NE(res->get_header_value("Content-Security-Policy").find("frame-ancestors 'none'"), std::string::npos)
        << path;
  }
  EXPECT_EQ(client->Get("/")->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(client->Get("/replays/..%2f..%2fetc%2fpasswd.replay")->status, 404);
}

INSTANTIATE_TEST_SUITE_P(Sqlite, BoardDoorTest, ::testing::Values("sqlite"));

// ---- The checkers: child processes with limits, in a bounded pool ----

#ifndef ZEPHRA_BOARD_PROGRAM
#error "the board's program is needed for its checkers"
#endif

TEST(BoardVerifier, AChildPlaysAsThisProcessDoes) {
  TChildVerifier child({ZEPHRA_BOARD_PROGRAM, "--verify"}, TChildLimits{}, 1, 0);
  for (std::size_t i = 0; i < 2; ++i) {
    const TVerdict v = child.Verify(Scoring().Text[i]);
    ASSERT_TRUE(v.Taken) << v.Reason;
    EXPECT_EQ(v.Score, Scoring().Verdict[i].Score);
    EXPECT_EQ(v.Frames, Scoring().Verdict[i].Frames);
    EXPECT_EQ(v.Text, Scoring().Verdict[i].Text);
  }
  const TVerdict refused = child.Verify("zephra-replay 9\n");
  EXPECT_FALSE(refused.Taken);
  EXPECT_NE(refused.Reason.find("version '9'"), std::string::npos) << refused.Reason;
}

TEST(BoardVerifier, AChildPastItsProcessorTimeIsStoppedAndTheGameRefused) {
  // Four hours of play (the longest taken), fire held: game after game,
  // far more than a second of processor time anywhere.
  const std::string longest = "zephra-replay 2\nprogram " + std::string(VersionText) +
                              "\nseed 1\n16*3\n16*899000 button1\n";
  TChildLimits limits;
  limits.CpuSeconds = 1;
  TChildVerifier child({ZEPHRA_BOARD_PROGRAM, "--verify"}, limits, 1, 0);
  const TVerdict v = child.Verify(longest);
  EXPECT_FALSE(v.Taken);
  EXPECT_NE(v.Reason.find("more of the processor"), std::string::npos) << v.Reason;
}

TEST(BoardVerifier, AFullQueueTurnsGamesAwayAtOnce) {
  // A checker that takes its time: one at work, one waiting, then no room.
  TChildLimits limits;
  limits.WallSeconds = 30;
  TChildVerifier slow({"/bin/sh", "-c", "cat >/dev/null; sleep 3"}, limits, 1, 1);
  std::thread first([&] { slow.Verify("a"); });
  while (slow.Running() < 1) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::thread second([&] { slow.Verify("b"); });
  while (slow.Waiting() < 1) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_THROW(slow.Verify("c"), TBusy);
  first.join();
  second.join();
  // Room again: a check that ends without a verdict is a refusal, not a fault.
  TChildVerifier quick({"/bin/sh", "-c", "cat >/dev/null"}, limits, 1, 0);
  const TVerdict v = quick.Verify("d");
  EXPECT_FALSE(v.Taken);
  EXPECT_NE(v.Reason.find("without a verdict"), std::string::npos) << v.Reason;
}

}  // namespace
