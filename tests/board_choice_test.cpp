// What a player chooses for the board of best games in the settings file:
// the board's address, which is https or this machine's own, and the name.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "devices/BoardChoice.h"
#include "devices/Settings.h"

namespace {

TEST(BoardChoice, AnAddressIsHttpsOrThisMachinesOwnAndNothingThatCouldHideAnother) {
  struct Case {
    const char* text;
    std::optional<std::string> taken;
  };
  const Case cases[] = {
      {"https://board.example", "https://board.example/"},
      {"HTTPS://Board.Example:8443/zephra", "https://board.example:8443/zephra/"},
      {"https://203.0.113.9/", "https://203.0.113.9/"},
      {"https://[2001:db8::1]:443/b/", "https://[2001:db8::1]:443/b/"},
      {"http://127.0.0.1:8660/", "http://127.0.0.1:8660/"},
      {"http://127.1.2.3", "http://127.1.2.3/"},
      {"http://localhost:8660", "http://localhost:8660/"},
      {"http://[::1]:8660/", "http://[::1]:8660/"},
      // A name in the clear over a network, or a host that only looks local.
      {"http://board.example/", std::nullopt},
      {"http://10.0.0.1/", std::nullopt},
      {"http://127.0.0.1.board.example/", std::nullopt},
      {"http://localhost.board.example/", std::nullopt},
      {"http://127.0.0.1@board.example/", std::nullopt},
      {"http://0177.0.0.1/", std::nullopt},
      {"http://[::ffff:10.0.0.1]/", std::nullopt},
      // What is no board's address.
      {"board.example", std::nullopt},
      {"ftp://board.example/", std::nullopt},
      {"https://", std::nullopt},
      {"https:///path", std::nullopt},
      {"https://board.example/?page=2", std::nullopt},
      {"https://board.example/#top", std::nullopt},
      {"https://board.example/a b", std::nullopt},
      {"https://board.example:0/", std::nullopt},
      {"https://board.example:65536/", std::nullopt},
      {"https://board.example:/", std::nullopt},
      {"https://-board.example/", std::nullopt},
      {"https://board..example/", std::nullopt},
      {"https://[::1/", std::nullopt},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(CheckBoardAddress(c.text, why), c.taken) << c.text;
    if (!c.taken) {
      EXPECT_FALSE(why.empty()) << c.text;
    }
  }
}

TEST(BoardChoice, GamesAreSentOnlyWhenTheSettingsNameABoardAndANameBothGood) {
  struct Case {
    const char* text;
    const char* board;
    const char* name;
    std::size_t problems;
  };
  const Case cases[] = {
      {"", "", "", 0},
      {"board = https://board.example\nname =  Ann   Lee \n", "https://board.example/", "Ann Lee", 0},
      {"board = https://board.example\n", "https://board.example/", "", 0},
      {"name = Ann\n", "", "Ann", 0},
      {"board = http://board.example/\nname = Ann\n", "", "Ann", 1},
      {"board = https://board.example/\nname = Thirteen long\n", "https://board.example/", "", 1},
      {"board = https://board.example/\nname =\n", "https://board.example/", "", 1},
  };
  for (const Case& c : cases) {
    std::vector<std::string> problems;
    const TSettings s = ParseSettings(c.text, "settings.conf", problems);
    EXPECT_EQ(s.Board, c.board) << c.text;
    EXPECT_EQ(s.Name, c.name) << c.text;
    EXPECT_EQ(s.SendsGames(), *c.board && *c.name) << c.text;
    ASSERT_EQ(problems.size(), c.problems) << c.text;
    for (const std::string& p : problems) EXPECT_NE(p.find("games are not sent"), std::string::npos) << p;
  }
}

}  // namespace
