// The player's games on their way to the board of best games: kept waiting
// in the records before they go, sent again after a wait that grows while
// the board cannot take them, said once, dropped only once the board has
// answered for them; and the board's replies read as it means them.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "records/BoardQueue.h"
#include "records/Records.h"
#include "submit/BoardAnswer.h"
#include "submit/BoardSender.h"
#include "tests/TempFiles.h"

namespace fs = std::filesystem;

namespace {

const std::string Board = "http://127.0.0.1:8660/";

struct FakeLink final : TBoardLink {
  struct TSent {
    TBoardPost Post;
    std::function<void(TBoardReply)> Done;
  };
  void Send(TBoardPost post, std::function<void(TBoardReply)> done) override {
    sent.push_back({std::move(post), std::move(done)});
  }
  // Answers the last one sent.
  void Answer(int status, std::string body, std::string retryAfter = {}, std::string failure = {}) {
    ASSERT_FALSE(sent.empty());
    sent.back().Done({status, std::move(body), std::move(retryAfter), std::move(failure)});
  }
  std::vector<TSent> sent;
};

std::string EntryBody(int place, int week) {
  return "{\"entered\":true,\"entry\":{\"place\":" + std::to_string(place) +
         ",\"id\":7,\"name\":\"Ann\",\"score\":120,\"replay\":\"/replays/7.replay\"},\"week_place\":" +
         std::to_string(week) + "}";
}

TKeptGame Game(const std::string& stem, std::int32_t score, bool practice = false) {
  TKeptGame g;
  g.Name = stem + "_" + std::to_string(score) + ".replay";
  g.Text = "zephra-replay 2\nseed 1\n16*3 button1\n";
  g.Entry = {score, 3, "2027-01-02T16:37:12Z", g.Name};
  g.Practice = practice;
  return g;
}

// One program's records and sender on a folder, on a clock of the test's.
struct Program {
  Program(const TempFolder& dir, FakeLink& link, TBoardSender::TClock::time_point& now)
      : records(dir.path.string(), 100), sender(records, link, Board, "Ann", [&now] { return now; }) {
    sender.OnTrouble = [this](const TTrouble& t) { said.push_back(t); };
    sender.OnEntered = [this](const TBoardAnswer& a) { entered.push_back(a); };
    Settle();
  }
  // The records' worker done with what was asked, and the sender told.
  void Settle() {
    records.Flush();
    sender.Poll();
  }
  TPlayerRecords records;
  TBoardSender sender;
  std::vector<TTrouble> said;
  std::vector<TBoardAnswer> entered;
};

// Each test's folder of records, link and clock.
class BoardSending : public ::testing::Test {
 protected:
  // A program on the folder whose game has ended and gone to the link.
  std::unique_ptr<Program> Sent(const TKeptGame& game) {
    auto p = std::make_unique<Program>(dir, link, now);
    p->sender.GameEnded(game);
    p->Settle();
    return p;
  }
  TempFolder dir;
  FakeLink link;
  TBoardSender::TClock::time_point now{std::chrono::hours(1)};
};

std::vector<std::string> Waiting(const TempFolder& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir.path / "board-waiting", ec)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(BoardSending, AGameThatRanksWaitsInTheRecordsBeforeItGoesAndWaitsNoLongerOnceEntered) {
  Program p(dir, link, now);
  // A practice game and a game without a point rank nowhere.
  p.sender.GameEnded(Game("2027-01-02T163700Z", 500, true));
  p.sender.GameEnded(Game("2027-01-02T163701Z", 0));
  p.sender.GameEnded(Game("2027-01-02T163712Z", 120));
  p.Settle();
  ASSERT_EQ(link.sent.size(), 1u);
  const TBoardPost& post = link.sent[0].Post;
  EXPECT_EQ(post.Board, Board);
  EXPECT_EQ(post.Name, "Ann");
  EXPECT_EQ(post.Replay, Game("", 0).Text);
  EXPECT_EQ(post.FileName, "2027-01-02T163712Z_120.waiting");
  // On the disk before it went, whole.
  EXPECT_EQ(Waiting(dir), std::vector<std::string>{post.FileName});
  TWaitingGame read;
  std::string why;
  ASSERT_TRUE(ParseWaitingGame(ReadFile(dir.path / "board-waiting" / post.FileName), read, why)) << why;
  EXPECT_EQ(read.Name, "Ann");
  EXPECT_EQ(read.Replay, post.Replay);

  link.Answer(201, EntryBody(3, 1));
  p.Settle();
  ASSERT_EQ(p.entered.size(), 1u);
  EXPECT_EQ(PlaceOnBoard(p.entered[0]), "3rd on the board, 1st this week");
  EXPECT_TRUE(p.said.empty());
  p.Settle();
  EXPECT_EQ(Waiting(dir), std::vector<std::string>{});
  EXPECT_EQ(link.sent.size(), 1u);
}

TEST_F(BoardSending, AGameTheBoardCannotTakeNowIsSaidOnceAndSentAgainAfterAWaitThatGrowsOrTheBoardsOwn) {
  const auto program = Sent(Game("2027-01-02T163712Z", 120));
  Program& p = *program;
  const auto sendsAfter = [&](std::chrono::seconds wait) {
    const std::size_t before = link.sent.size();
    now += wait - std::chrono::seconds(1);
    p.Settle();
    EXPECT_EQ(link.sent.size(), before) << "sent before " << wait.count() << " s";
    now += std::chrono::seconds(1);
    p.Settle();
    EXPECT_EQ(link.sent.size(), before + 1) << "not sent after " << wait.count() << " s";
  };
  link.Answer(0, "", "", "Failed to connect to 127.0.0.1 port 8660");
  p.Settle();
  sendsAfter(std::chrono::seconds(20));
  link.Answer(502, "<html>Bad Gateway</html>");
  p.Settle();
  sendsAfter(std::chrono::seconds(40));
  // The board's queue full: it says when to come back.
  link.Answer(503, "{\"error\":\"the board is checking many games; send again soon\"}", "300");
  p.Settle();
  sendsAfter(std::chrono::seconds(300));
  link.Answer(200, "<html>a proxy's page</html>");
  p.Settle();
  sendsAfter(std::chrono::seconds(80));
  link.Answer(429, "{\"error\":\"too many games sent from your address\"}", "10");
  p.Settle();
  sendsAfter(std::chrono::seconds(10));
  ASSERT_EQ(p.said.size(), 1u);
  EXPECT_NE(p.said[0].Line.find("Failed to connect"), std::string::npos) << p.said[0].Line;
  EXPECT_EQ(p.said[0].Word, "BOARD NOT REACHED");
  EXPECT_EQ(Waiting(dir).size(), 1u);

  link.Answer(201, EntryBody(1, 1));
  p.Settle();
  EXPECT_EQ(p.entered.size(), 1u);
  // And the next game goes at once.
  p.sender.GameEnded(Game("2027-01-02T170000Z", 130));
  p.Settle();
  EXPECT_EQ(link.sent.size(), 7u);
}

TEST_F(BoardSending, ARefusalIsSaidWithTheBoardsReasonAndTheGameIsNeverSentAgain) {
  {
    const auto program = Sent(Game("2027-01-02T163712Z", 120));
  Program& p = *program;
    link.Answer(422, "{\"error\":\"the board does not take this game: a file of another program\"}");
    p.Settle();
    ASSERT_EQ(p.said.size(), 1u);
    EXPECT_NE(p.said[0].Line.find("refused the game 2027-01-02T163712Z_120.waiting: the board does not take this "
                                  "game: a file of another program"),
              std::string::npos)
        << p.said[0].Line;
    EXPECT_EQ(p.said[0].Word, "REFUSED BY THE BOARD");
  }
  Program next(dir, link, now);
  EXPECT_EQ(link.sent.size(), 1u);
  EXPECT_EQ(Waiting(dir), std::vector<std::string>{});
}

TEST_F(BoardSending, TheGamesAnEarlierRunLeftGoAtTheNextStartOnceAndNotWhileAnotherProgramHoldsThem) {
  FakeLink second, third;
  {
    auto a = Sent(Game("2027-01-02T163712Z", 120));
    a->sender.GameEnded(Game("2027-01-02T170000Z", 90));
    a->Settle();
    ASSERT_EQ(link.sent.size(), 1u);
    // Another copy of the game started meanwhile leaves both to the first.
    Program b(dir, second, now);
    EXPECT_TRUE(second.sent.empty());
    // The first goes (quit, killed) without an answer: both wait for the next.
    a.reset();
    EXPECT_EQ(Waiting(dir).size(), 2u);
  }
  Program c(dir, third, now);
  ASSERT_EQ(third.sent.size(), 1u);
  EXPECT_EQ(third.sent[0].Post.FileName, "2027-01-02T163712Z_120.waiting");
  third.Answer(200, EntryBody(2, 2));  // there already: the board keeps a game once
  c.Settle();
  ASSERT_EQ(third.sent.size(), 2u);
  EXPECT_EQ(third.sent[1].Post.FileName, "2027-01-02T170000Z_90.waiting");
  third.Answer(201, EntryBody(4, 3));
  c.Settle();
  c.Settle();
  EXPECT_EQ(c.entered.size(), 2u);
  EXPECT_TRUE(c.entered[0].Already);
  EXPECT_EQ(Waiting(dir), std::vector<std::string>{});
}

TEST_F(BoardSending, AWaitingGameCutShortOrDamagedIsSetAsideWithOneLineAndNeverSent) {
  fs::create_directories(dir.path / "board-waiting");
  const std::string whole = FormatWaitingGame({"", "Ann", "zephra-replay 2\nseed 1\n16*3\n"});
  WriteFile(dir.path / "board-waiting" / "2027-01-02T163712Z_120.waiting", whole.substr(0, whole.size() - 3));
  WriteFile(dir.path / "board-waiting" / "2027-01-02T170000Z_90.waiting", "zephra-replay 2\nseed 1\n");
  std::vector<std::string> lines;
  {
    Program p(dir, link, now);
    p.records.OnTrouble = [&](const TTrouble& t) { lines.push_back(t.Line); };
    p.records.Poll();
  }
  EXPECT_TRUE(link.sent.empty());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("cut short: it holds 25 bytes of its replay's 28; set aside as "
                          "2027-01-02T163712Z_120.waiting.damaged-"),
            std::string::npos)
      << lines[0];
  EXPECT_NE(lines[1].find("not a game waiting for the board"), std::string::npos) << lines[1];
  for (const std::string& name : Waiting(dir)) EXPECT_NE(name.find(".damaged-"), std::string::npos) << name;
}

TEST(BoardAnswer, RepliesAreReadAsTheBoardMeansThem) {
  struct Case {
    TBoardReply reply;
    TBoardAnswer::TKind kind;
    std::string reason;
    int retry;
  };
  const std::string error = "{\"error\":\"the name is longer than 12 characters\"}";
  const Case cases[] = {
      {{201, EntryBody(3, 1), "", ""}, TBoardAnswer::Entered, "", 0},
      {{200, EntryBody(3, 0), "", ""}, TBoardAnswer::Entered, "", 0},
      {{0, "", "", "Could not resolve host: board.example"}, TBoardAnswer::Later,
       "Could not resolve host: board.example", 0},
      {{400, error, "", ""}, TBoardAnswer::Refused, "the name is longer than 12 characters", 0},
      {{413, "{\"error\":\"the file is over the board's limit of 8 MB\"}", "", ""}, TBoardAnswer::Refused,
       "the file is over the board's limit of 8 MB", 0},
      // Busy, too many, failing: another time, when the board says.
      {{503, "{\"error\":\"busy\"}", "30", ""}, TBoardAnswer::Later, "the board answered 503: busy", 30},
      {{429, "{\"error\":\"too many\"}", "12", ""}, TBoardAnswer::Later, "the board answered 429: too many", 12},
      {{408, "{\"error\":\"slow\"}", "", ""}, TBoardAnswer::Later, "the board answered 408: slow", 0},
      {{500, "", "Wed, 21 Oct 2015 07:28:00 GMT", ""}, TBoardAnswer::Later, "the board answered 500: HTTP 500", 0},
      // Not the board's words: an address that is no board's, a proxy's page.
      {{404, "<html>Not Found</html>", "", ""}, TBoardAnswer::Later, "the answer was not the board's (HTTP 404)", 0},
      {{200, "{\"entry\":{\"place\":\"1\"}}", "", ""}, TBoardAnswer::Later,
       "the answer was not the board's (HTTP 200)", 0},
      {{301, "", "", ""}, TBoardAnswer::Later, "the answer was not the board's (HTTP 301)", 0},
  };
  for (const Case& c : cases) {
    const TBoardAnswer a = AnswerOf(c.reply);
    EXPECT_EQ(a.Kind, c.kind) << c.reply.Status << " " << c.reply.Body;
    EXPECT_EQ(a.Reason, c.reason) << c.reply.Status << " " << c.reply.Body;
    EXPECT_EQ(a.RetryAfter, c.retry) << c.reply.Status;
  }
  const TBoardAnswer entered = AnswerOf({201, EntryBody(3, 1), "", ""});
  EXPECT_EQ(entered.Place, 3u);
  EXPECT_EQ(entered.WeekPlace, 1u);
  EXPECT_EQ(entered.Score, 120);
  EXPECT_EQ(entered.Name, "Ann");
  EXPECT_FALSE(entered.Already);
  EXPECT_TRUE(AnswerOf({200, EntryBody(3, 1), "", ""}).Already);
}

}  // namespace
