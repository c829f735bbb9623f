// Script line splitting, number reading and aiming: the helpers that the
// stage script and the enemies' command scripts share.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "sprites/U_Sub.h"

namespace {

// One line for SplitLine and the five fields it must give; fields the line does not fill are
// expected empty.
struct SplitCase {
  std::string line;
  TLineFields want;
};

// GoogleTest finds this through the argument's namespace, so it must stay beside SplitCase. It
// makes a failure show the script line itself.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << '"' << c.line << '"'; }

class SplitLineTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitLineTest, GivesFiveFields) {
  const SplitCase& c = GetParam();
  TLineFields fields;
  fields.fill("stale");  // every field is written, whatever was there
  const std::string line = c.line;
  SplitLine(line, fields);
  EXPECT_EQ(fields, c.want);
  // Splitting must leave its input as it was, since script lines are read again when a script
  // repeats.
  EXPECT_EQ(line, c.line);
}

// Value-initialised, so all five fields are empty strings: the result for blank lines, comments
// and single characters.
const TLineFields None{};

// The line is trimmed as a whole first, then a field that ends at a comma is trimmed on both
// sides. The field that ends with the line keeps its leading blanks: "a,b,c,d,\te" gives "\te",
// but in "a,b,c,d, e ,f,g" the fifth field ends at a comma and becomes "e". Anything after the
// fifth field is dropped.
INSTANTIATE_TEST_SUITE_P(
    Lines, SplitLineTest,
    ::testing::Values(
        // Nothing to split.
        SplitCase{"", None}, SplitCase{"m", None}, SplitCase{"   ", None}, SplitCase{"\t \r\n", None},
        SplitCase{"  x \t", None},   // one character once trimmed
        SplitCase{"あ", None},       // one character, three bytes
        SplitCase{"//move,0,1", None}, SplitCase{"   // any text, 1, 2", None}, SplitCase{"\t//x", None},
        SplitCase{"//", None},
        // Words and arguments.
        SplitCase{"/a", {"/a", "", "", "", ""}}, SplitCase{"ab", {"ab", "", "", "", ""}},
        SplitCase{"あい", {"あい", "", "", "", ""}}, SplitCase{"move", {"move", "", "", "", ""}},
        SplitCase{"move,0,1", {"move", "0", "1", "", ""}},
        SplitCase{"  time ,100  ", {"time", "100", "", "", ""}},
        SplitCase{"  time , 100  ", {"time", " 100", "", "", ""}},  // reads as 100 all the same
        SplitCase{"move, 0, 1", {"move", "0", " 1", "", ""}},  // the last field keeps its leading blank
        SplitCase{"a,,b", {"a", "", "b", "", ""}}, SplitCase{"a,b,", {"a", "b", "", "", ""}},
        SplitCase{",x", {"", "x", "", "", ""}},
        SplitCase{"a,b,c,d,e,f", {"a", "b", "c", "d", "e"}},
        SplitCase{"a,b,c,d,\te", {"a", "b", "c", "d", "\te"}},
        SplitCase{"a,b,c,d, e ,f,g", {"a", "b", "c", "d", "e"}},
        SplitCase{"\tmove\t,\t-1\t,2\r\n", {"move", "-1", "2", "", ""}},
        SplitCase{"TEne 11, 30 ,-16", {"TEne 11", "30", "-16", "", ""}},  // inner blanks stay
        SplitCase{"敵,１", {"敵", "１", "", "", ""}}, SplitCase{"a//b,c", {"a//b", "c", "", "", ""}}));

// The default 99 is not the value of any valid case, so a fallback cannot pass for a number read.
// Text after the digits rejects the whole, and values beyond int give the default instead of
// wrapping: 4294967296 would otherwise come out as 0.
TEST(StrToIntDef, ReadsSignedDecimalWithLeadingBlanksOrGivesTheDefault) {
  struct Case {
    const char* text;
    int want;
  };
  const Case cases[] = {
      {"12", 12},
      {"-7", -7},
      {"+5", 5},
      {"007", 7},
      {" 42", 42},
      {"  \t-3", -3},
      {"2147483647", INT_MAX},
      {"-2147483648", INT_MIN},
      // Not a number: the default.
      {"", 99},
      {"   ", 99},
      {"-", 99},
      {"+", 99},
      {"12abc", 99},
      {"1.5", 99},
      {"1e3", 99},
      {"abc", 99},
      {"--1", 99},
      {"+-1", 99},
      {"- 1", 99},
      {"0x10", 99},
      {"2147483648", 99},
      {"-2147483649", 99},
      {"4294967296", 99},
      {"99999999999999999999", 99},
  };
  for (const Case& c : cases) EXPECT_EQ(StrToIntDef(c.text, 99), c.want) << '"' << c.text << '"';
}

// GetAimX and GetAimY give the two parts of one velocity, with y growing downwards. From (10, 10)
// to (13, 14) the offsets are 3 and 4 and the distance 5, so the parts are 4 * 3 / 5 = 2.4 and 4 *
// 4 / 5 = 3.2. Distance does not affect the speed.
TEST(Aim, AVelocityOfLengthFourTowardTheTarget) {
  struct Case {
    const char* what;
    double x1, y1, x2, y2;
    double wantX, wantY;
  };
  const double d = 4 / std::sqrt(2.0);
  const Case cases[] = {
      {"same point", 100, 100, 100, 100, 4, 0},
      {"below", 100, 100, 100, 300, 0, 4},
      {"above", 100, 100, 100, -50, 0, -4},
      {"left", 100, 100, 20, 100, -4, 0},
      {"right", 100, 100, 101, 100, 4, 0},
      {"down and right", 0, 0, 5, 5, d, d},
      {"3-4-5", 10, 10, 13, 14, 2.4, 3.2},
      {"up and left", 10, 10, 7, 6, -2.4, -3.2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(GetAimX(c.x1, c.y1, c.x2, c.y2), c.wantX, 1e-12);
    EXPECT_NEAR(GetAimY(c.x1, c.y1, c.x2, c.y2), c.wantY, 1e-12);
  }
  // Same point: exactly (4, 0).
  EXPECT_EQ(GetAimX(3, 3, 3, 3), 4.0);
  // Equal points have no direction, yet the result must still be a moving velocity; it points
  // right, in line with GetAngle(0, 0) being 0.
  EXPECT_EQ(GetAimY(3, 3, 3, 3), 0.0);
}

// The order is that of atan2. With the arguments swapped, (1, 0) would give 0 instead of a quarter
// turn, and aimed shots would go astray.
TEST(Aim, GetAngleTakesYFirst) {
  EXPECT_EQ(GetAngle(0, 0), 0);
  EXPECT_NEAR(static_cast<double>(GetAngle(1, 0)), M_PI / 2, 1e-15);
  EXPECT_NEAR(static_cast<double>(GetAngle(0, -1)), M_PI, 1e-15);
  EXPECT_NEAR(static_cast<double>(GetAngle(-1, 0)), -M_PI / 2, 1e-15);
}

}  // namespace
