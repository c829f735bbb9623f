// Replay files, the recorder, the command line and the JSON writing of the
// automation layer.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "replays/Replay.h"
#include "session/Options.h"
#include "testkit/ReplayRecorder.h"
#include "tests/Play.h"
#include "traces/Json.h"

namespace {

// Shorthand for one expected run: the line "16*3" becomes Tick(16, 3), and "16 button1" becomes
// Tick(16, 1, {isButton1}). The states go into a set, so their order in the list does not matter.
TReplayRun Tick(int lag, std::uint64_t count, std::initializer_list<TDXInputState> states = {}) {
  return TReplayRun{lag, count, States(states)};
}

// Returns the parser's message, or a marker text that no case expects, so that a missing error
// shows up as a plain mismatch. Only TReplayError is caught; any other exception escapes and fails
// the test. The file name is merely a label for the messages, as the text is passed in directly.
std::string ErrorOf(const std::string& text) {
  try {
    ParseReplay(text, "run.replay");
  } catch (const TReplayError& e) {
    return e.what();
  }
  return "(no error)";
}

// ---------------------------------------------------------------------------
// Reading replays

TEST(Replay, ReadsTheExampleFile) {
  // A line is a lag, an optional "*count" and the held states. Without a count it stands for one
  // tick, so "250" is a single tick of 250 ms with nothing held.
  const TReplay r = ParseReplay(
      "zephra-replay 1\n"
      "seed 12345\n"
      "16*3\n"
      "16 button1\n"
      "1*15\n"
      "1 left button1\n"
      "250\n",
      "run.replay");
  // Fatal, because the next line dereferences the optional.
  ASSERT_TRUE(r.Seed.has_value());
  EXPECT_EQ(*r.Seed, 12345u);
  EXPECT_EQ(r.Runs, (std::vector<TReplayRun>{Tick(16, 3), Tick(16, 1, {isButton1}), Tick(1, 15),
                                             Tick(1, 1, {isLeft, isButton1}), Tick(250, 1)}));
}

TEST(Replay, GoodFiles) {
  struct Case {
    const char* what;
    std::string text;
    std::optional<std::uint32_t> seed;
    std::vector<TReplayRun> runs;
  };
  // A replay without a seed line gives nullopt, which must stay distinct from "seed 0". Comments
  // and blank lines may come even before the header, and the last line needs no line break.
  const Case cases[] = {
      {"header only", "zephra-replay 1\n", std::nullopt, {}},
      {"no final line break", "zephra-replay 1\n16", std::nullopt, {Tick(16, 1)}},
      {"CRLF line endings", "zephra-replay 1\r\nseed 7\r\n16*2 up\r\n1 down\r\n", 7u,
       {Tick(16, 2, {isUp}), Tick(1, 1, {isDown})}},
      {"comments and blank lines anywhere", "# recorded by hand\n\nzephra-replay 1\n  \n# seed next\nseed 0\n\t\n16\n",
       0u, {Tick(16, 1)}},
      {"states in any order, blanks and tabs between words", "zephra-replay 1\n  16 \t button2  right up left down button1 \n",
       std::nullopt, {Tick(16, 1, {isUp, isDown, isLeft, isRight, isButton1, isButton2})}},
      {"largest seed", "zephra-replay 1\nseed 4294967295\n", 4294967295u, {}},
      {"a large count", "zephra-replay 1\n16*1000000\n", std::nullopt, {Tick(16, 1000000)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TReplay r = ParseReplay(c.text, "run.replay");
    EXPECT_EQ(r.Seed, c.seed);
    EXPECT_EQ(r.Runs, c.runs);
  }
}

TEST(Replay, BadFilesNameTheFileAndLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"zephra-replay 3\n16\n", "run.replay:1: replay format version '3' is not one this program reads (1, 2)"},
      {"zephra-replay 0\n16\n", "run.replay:1: replay format version '0' is not one this program reads (1, 2)"},
      {"zephra-replay two\n", "run.replay:1: replay format version 'two' is not one this program reads (1, 2)"},
      {"zephra-replay\n", "run.replay:1: expected 'zephra-replay VERSION', VERSION one of 1, 2"},
      {"zephra-replay 1 extra\n", "run.replay:1: expected 'zephra-replay VERSION', VERSION one of 1, 2"},
      {"# header missing\n16\n", "run.replay:2: expected 'zephra-replay VERSION', VERSION one of 1, 2"},
      {"zephra-repl", "run.replay:1: expected 'zephra-replay VERSION', VERSION one of 1, 2"},  // cut off in the header
      {"zephra-replay 1\nseed 1\nseed 2\n", "run.replay:3: 'seed' must come once, right after the first line"},
      {"zephra-replay 1\n16\nseed 2\n", "run.replay:3: 'seed' must come once, right after the first line"},
      {"zephra-replay 1\nseed\n", "run.replay:2: 'seed' needs one whole number from 0 to 4294967295"},
      {"zephra-replay 1\nseed 4294967296\n", "run.replay:2: 'seed' needs one whole number from 0 to 4294967295"},
      {"zephra-replay 1\nseed -1\n", "run.replay:2: 'seed' needs one whole number from 0 to 4294967295"},
      {"zephra-replay 1\nseed 1 2\n", "run.replay:2: 'seed' needs one whole number from 0 to 4294967295"},
      {"zephra-replay 1\n0\n", "run.replay:2: '0': the lag must be a whole number of 1 or more"},
      {"zephra-replay 1\n16\n\n# c\n-3\n", "run.replay:5: '-3': the lag must be a whole number of 1 or more"},
      {"zephra-replay 1\n+16\n", "run.replay:2: '+16': the lag must be a whole number of 1 or more"},
      {"zephra-replay 1\n16x\n", "run.replay:2: '16x': the lag must be a whole number of 1 or more"},
      {"zephra-replay 1\n*3\n", "run.replay:2: '*3': the lag must be a whole number of 1 or more"},
      {"zephra-replay 1\n2147483648\n",
       "run.replay:2: '2147483648': the lag must be a whole number of 1 or more"},
      {"zephra-replay 1\n16*0\n", "run.replay:2: '16*0': the count after '*' must be a whole number of 1 or more"},
      {"zephra-replay 1\n16*\n", "run.replay:2: '16*': the count after '*' must be a whole number of 1 or more"},
      {"zephra-replay 1\n16*2*3\n",
       "run.replay:2: '16*2*3': the count after '*' must be a whole number of 1 or more"},
      {"zephra-replay 1\n16 jump\n", "run.replay:2: unknown state 'jump'"},
      {"zephra-replay 1\n16 Up\n", "run.replay:2: unknown state 'Up'"},
      {"zephra-replay 1\n16 button3\n", "run.replay:2: unknown state 'button3'"},
      {"zephra-replay 1\n16 left up left\n", "run.replay:2: state 'left' given twice"},
      {"zephra-replay 1\n16 left\n1 butt", "run.replay:3: unknown state 'butt'"},  // cut off mid-word
      {"zephra-replay 1\r\n16\r\n1 rig\r\n", "run.replay:3: unknown state 'rig'"},
  };
  // These cases carry no description, so the failing text itself is printed.
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.text), c.error) << c.text;
}

TEST(Replay, AnEmptyFileLacksItsHeader) {
  for (const char* text : {"", "\n\n", "# only a comment\n"}) {
    const std::string e = ErrorOf(text);
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test. The line number is left open, since a text with no content has no obvious line to
    // blame.
    EXPECT_EQ(e.rfind("run.replay:", 0), 0u) << e;
    EXPECT_NE(e.find("'zephra-replay VERSION', VERSION one of 1, 2"), std::string::npos) << e;
  }
}

TEST(Replay, AFileThatCannotBeReadIsNamed) {
  // A folder opens as a file on some systems and reads as nothing: it is
  // named as unreadable all the same, not as a file without a replay.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "zephra-replay-folder.replay";
  // Succeeds as well when an earlier run left the folder behind.
  std::filesystem::create_directories(folder);
  // The two paths fail in different ways, one inside a directory that does not exist and one being
  // a directory itself, yet both must give the same message.
  for (const std::string& path :
       {(std::filesystem::temp_directory_path() / "zephra-no-such-dir" / "x.replay").string(), folder.string()}) {
    try {
      ReadReplay(path);
      ADD_FAILURE() << path << ": no error";
    } catch (const TReplayError& e) {
      EXPECT_EQ(std::string(e.what()), path + ": cannot be read");
    }
  }
  std::filesystem::remove(folder);
}

// ---------------------------------------------------------------------------
// Writing replays

TEST(Replay, FormatWritesOneLinePerRunAndReadsBack) {
  TReplay r;
  r.Seed = 42;
  // The states are listed here out of order on purpose: the writer uses a fixed order of its own,
  // so button1 and left come out as "left button1". A count of one is written without "*1".
  r.Runs = {Tick(16, 3), Tick(16, 1, {isButton1, isLeft}), Tick(1, 15), Tick(250, 1, {isUp, isDown, isRight, isButton2})};
  const std::string text = FormatReplay(r);
  EXPECT_EQ(text,
            "zephra-replay 2\n"
            "seed 42\n"
            "16*3\n"
            "16 left button1\n"
            "1*15\n"
            "250 up down right button2\n");
  // Reading the text back must restore the same seed and runs, although the writer puts version 2
  // in the header and the samples above use version 1.
  const TReplay back = ParseReplay(text, "x");
  EXPECT_EQ(back.Seed, r.Seed);
  EXPECT_EQ(back.Runs, r.Runs);

  // An empty replay is still a valid file: the header alone, with no seed line when there is no
  // seed.
  r.Seed.reset();
  r.Runs.clear();
  EXPECT_EQ(FormatReplay(r), "zephra-replay 2\n");
}

TEST(Replay, TheRecorderMergesEqualNeighboursAndKeepsOnlyTheGamesStates) {
  // Unread states are dropped before neighbours are compared, so button3 joins the two empty ticks
  // to make 16*3, and button5 does not split the 1 ms pair. A change of lag or of held states
  // starts a new run. The final empty tick stays apart from the first three because only adjacent
  // ticks merge.
  TReplayRecorder rec(99);
  rec.Add(16, {});
  rec.Add(16, {});
  rec.Add(16, States({isButton3}));  // a state the game never reads: nothing held
  rec.Add(16, States({isButton1}));
  rec.Add(1, States({isButton1}));
  rec.Add(1, States({isButton1, isButton5}));
  rec.Add(16, {});
  EXPECT_EQ(*rec.Replay().Seed, 99u);
  EXPECT_EQ(rec.Replay().Runs, (std::vector<TReplayRun>{Tick(16, 3), Tick(16, 1, {isButton1}),
                                                        Tick(1, 2, {isButton1}), Tick(16, 1)}));
}

TEST(Replay, TheRecorderSavesAFileThatReadsBack) {
  // The process id keeps test processes running side by side out of each other's folder.
  const auto dir = std::filesystem::temp_directory_path() / ("zephra-replay-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "run.replay").string();
  // Seed 0 has to come back as a seed that is set, not as a missing one.
  TReplayRecorder rec(0);
  rec.Add(16, States({isLeft}));
  rec.Add(16, States({isLeft}));
  rec.Add(3, {});
  rec.Save(path);
  const TReplay back = ReadReplay(path);
  EXPECT_EQ(back.Seed, std::optional<std::uint32_t>(0));
  EXPECT_EQ(back.Runs, rec.Replay().Runs);
  // Neither a finished save nor a failed one may leave a file with the .part suffix behind.
  EXPECT_FALSE(std::filesystem::exists(path + ".part"));

  // The parent folder is never created, so this save has to fail with an exception instead of
  // losing the recording silently.
  const std::string nowhere = (dir / "missing" / "run.replay").string();
  EXPECT_THROW(rec.Save(nowhere), std::runtime_error);
  EXPECT_FALSE(std::filesystem::exists(nowhere + ".part"));
  std::filesystem::remove_all(dir);
}

// ---------------------------------------------------------------------------
// Command line

std::string UsageErrorOf(const std::vector<std::string>& args) {
  // Works as ErrorOf does, for the command line: only TUsageError counts as the expected kind of
  // failure.
  try {
    ParseOptions(args);
  } catch (const TUsageError& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(Options, BadCommandLines) {
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  // The arguments start with the first option, without the program's name. An option at the end of
  // the line lacks a value, while an empty string is a value and is judged by the option: not a
  // number for --seed, not allowed to be empty for --replay. Numbers are refused just outside
  // their range, as with 0 and 9 for a scale of 1 to 8. The last checks concern combinations,
  // which are wrong even though each option is well formed.
  const Case cases[] = {
      {{"--bogus"}, "unknown option '--bogus' (try --help)"},
      {{"game.replay"}, "unknown option 'game.replay' (try --help)"},
      {{"--headless", "-seed", "1"}, "unknown option '-seed' (try --help)"},
      {{"--seed"}, "--seed needs a value"},
      {{"--headless", "--replay"}, "--replay needs a value"},
      {{"--trace"}, "--trace needs a value"},
      {{"--seed", "abc"}, "--seed: 'abc' is not a whole number from 0 to 4294967295"},
      {{"--seed", "-1"}, "--seed: '-1' is not a whole number from 0 to 4294967295"},
      {{"--seed", "12x"}, "--seed: '12x' is not a whole number from 0 to 4294967295"},
      {{"--seed", ""}, "--seed: '' is not a whole number from 0 to 4294967295"},
      {{"--seed", "4294967296"}, "--seed: '4294967296' is not a whole number from 0 to 4294967295"},
      {{"--frames", "0"}, "--frames: '0' is not a whole number from 1 to 18446744073709551615"},
      {{"--frames", "-5"}, "--frames: '-5' is not a whole number from 1 to 18446744073709551615"},
      {{"--scale", "9"}, "--scale: '9' is not a whole number from 1 to 8"},
      {{"--scale", "0"}, "--scale: '0' is not a whole number from 1 to 8"},
      {{"--replay", ""}, "--replay needs a non-empty value"},
      {{"--trace-sprites"}, "--trace-sprites needs --trace"},
      {{"--replay", "a.replay", "--record", "a.replay"}, "--record must not overwrite the --replay file"},
      {{"--rotate"}, "--rotate needs a value"},
      {{"--rotate", "180"}, "--rotate: '180' is not 0, 90 or 270 (degrees, clockwise)"},
      {{"--rotate", "-90"}, "--rotate: '-90' is not 0, 90 or 270 (degrees, clockwise)"},
      {{"--rotate", "90deg"}, "--rotate: '90deg' is not 0, 90 or 270 (degrees, clockwise)"},
  };
  for (const Case& c : cases) {
    // Joins the arguments so that a failure shows the command line it belongs to.
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    EXPECT_EQ(UsageErrorOf(c.args), c.error) << shown;
  }
}

TEST(Options, GoodCommandLines) {
  const TOptions bare = ParseOptions({});
  EXPECT_FALSE(bare.Seed.has_value());
  EXPECT_FALSE(bare.Frames.has_value());
  EXPECT_FALSE(bare.Headless);
  EXPECT_FALSE(bare.Mute);
  EXPECT_FALSE(bare.Scale);
  EXPECT_TRUE(bare.Replay.empty());
  EXPECT_TRUE(bare.Trace.empty());

  EXPECT_EQ(*ParseOptions({"--seed", "0"}).Seed, 0u);
  EXPECT_EQ(*ParseOptions({"--frames", "1"}).Frames, 1u);
  EXPECT_EQ(ParseOptions({"--scale", "8"}).Scale, 8);
  EXPECT_EQ(*ParseOptions({"--seed", "4294967295"}).Seed, 4294967295u);

  const TOptions o = ParseOptions({"--headless", "--replay", "in.replay", "--record", "out.replay", "--frames", "600",
                                   "--trace", "-", "--trace-sprites", "--screenshot", "last.png", "--mute", "--scale",
                                   "3", "--fullscreen", "--seed", "12345"});
  EXPECT_TRUE(o.Headless);
  EXPECT_EQ(o.Replay, "in.replay");
  EXPECT_EQ(o.Record, "out.replay");
  EXPECT_EQ(*o.Frames, 600u);
  EXPECT_EQ(o.Trace, "-");
  EXPECT_TRUE(o.TraceSprites);
  EXPECT_EQ(o.Screenshot, "last.png");
  EXPECT_TRUE(o.Mute);
  EXPECT_EQ(o.Scale, 3);
  EXPECT_TRUE(o.Fullscreen);
  EXPECT_EQ(*o.Seed, 12345u);

  EXPECT_FALSE(bare.Rotate.has_value());
  EXPECT_EQ(ParseOptions({"--rotate", "90"}).Rotate, std::optional<int>(90));
  EXPECT_EQ(ParseOptions({"--rotate", "270"}).Rotate, std::optional<int>(270));
  EXPECT_EQ(ParseOptions({"--rotate", "0"}).Rotate, std::optional<int>(0));

  EXPECT_TRUE(ParseOptions({"--print-stage"}).PrintStage);
  EXPECT_EQ(ParseOptions({"--export-assets", "out"}).ExportAssets, "out");
  EXPECT_TRUE(ParseOptions({"--help"}).Help);
  EXPECT_TRUE(ParseOptions({"--version"}).Version);
}

// ---------------------------------------------------------------------------
// JSON

TEST(Json, NumbersInTheirShortestFormAndWholeNumbersAsIntegers) {
  struct Case {
    double v;
    const char* want;
  };
  // The shortest form is the fewest digits that read back as the same double. 0.1 + 0.2 needs all
  // 17 digits, because 0.3 is a neighbouring double, while 3.0 loses its decimal point.
  for (const Case c : {Case{3.0, "3"}, Case{-240.0, "-240"}, Case{0.1, "0.1"}, Case{0.1 + 0.2, "0.30000000000000004"},
                       Case{-2.5, "-2.5"}, Case{0.0, "0"}}) {
    std::string out;
    AppendJsonNumber(out, c.v);
    EXPECT_EQ(out, c.want);
  }
  std::string out;
  // Written as a subtraction because 2147483648 does not fit an int; the result is the smallest
  // 32-bit integer.
  AppendJsonNumber(out, -2147483647 - 1);
  EXPECT_EQ(out, "-2147483648");
}

TEST(Json, DoublesAtTheEdgesOfBothLayouts) {
  struct Case {
    double v;
    const char* want;
  };
  // The shorter of the plain and exponent layouts wins, and plain wins a tie: 0.001 and 1e-03 both
  // take five characters, so 0.001 stays plain, but 0.0001 takes six against five for 1e-04.
  // Negative zero keeps its sign. The literal 9007199254740993 has no double of its own and rounds
  // to the even neighbour ending in 2.
  for (const Case c : {
           Case{1e15, "1e+15"}, Case{1234567.0, "1234567"}, Case{0.001, "0.001"}, Case{0.0001, "1e-04"},
           Case{1.5e-5, "1.5e-05"}, Case{-0.0, "-0"}, Case{5e-324, "5e-324"}, Case{1e22, "1e+22"},
           Case{1e23, "1e+23"}, Case{1.7976931348623157e308, "1.7976931348623157e+308"},
           // Whole numbers past 2^53 show their exact digits, not the shortest ones padded with zeros.
           Case{1.2345678901234568e20, "123456789012345683968"}, Case{1.2345678901234568e17, "123456789012345680"},
           Case{9007199254740993.0, "9007199254740992"}, Case{-1180591620717411303424.0, "-1180591620717411303424"},
           // JSON holds no infinity and no NaN: such a value is written
           // as null, as JavaScript writes it.
           Case{std::numeric_limits<double>::infinity(), "null"}, Case{-std::numeric_limits<double>::infinity(), "null"},
           Case{std::numeric_limits<double>::quiet_NaN(), "null"}, Case{-std::numeric_limits<double>::quiet_NaN(), "null"},
           Case{std::numeric_limits<double>::signaling_NaN(), "null"}}) {
    // A new string for each case, since the number is appended to whatever is already there.
    std::string out;
    AppendJsonNumber(out, c.v);
    EXPECT_EQ(out, c.want) << c.v;
  }
}

#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
// Millions of doubles against the standard library's shortest form, where it
// has one: random bit patterns, powers of two and their neighbours,
// subnormals, whole numbers, short decimals and the sums and quotients the
// game's movement produces. ZEPHRA_JSON_NUMBERS sets how many random ones.
TEST(Json, DoublesMatchTheStandardShortestForm) {
  std::uint64_t count = 1'000'000;
  // Text that is not a number gives 0, which skips the random loop but still runs the fixed
  // values.
  if (const char* env = std::getenv("ZEPHRA_JSON_NUMBERS")) count = std::strtoull(env, nullptr, 10);
  // The starting state is constant, so each run checks the same sequence and a failure can be
  // repeated.
  std::uint64_t state = 0x9E3779B97F4A7C15u, checked = 0, wrong = 0;
  // Each call advances the captured state. The additions and multiplications are meant to wrap at
  // 64 bits, which unsigned arithmetic guarantees.
  auto next = [&state] {  // splitmix64
    std::uint64_t z = (state += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  };
  std::string out;
  auto check = [&](double v) {
    // Ample room: the longest shortest form of a double has 24 characters, such as
    // -2.2250738585072014e-308.
    char want[64];
    const auto r = std::to_chars(want, want + sizeof want, v);
    // The standard function would spell out infinity and NaN, so for those the expected text is
    // replaced by null. Otherwise the view points into the local buffer and is valid only within
    // this call.
    const std::string_view expected = std::isfinite(v) ? std::string_view(want, r.ptr - want) : "null";
    out.clear();
    AppendJsonNumber(out, v);
    ++checked;
    // The counter goes up on every mismatch, but only the first 20 are reported, so a systematic
    // error does not flood the log. The value is shown as its bit pattern, because its decimal
    // text is the very thing in doubt.
    if (out != expected && ++wrong <= 20)
      ADD_FAILURE() << std::bit_cast<std::uint64_t>(v) << ": " << out << " instead of " << expected;
  };
  auto both = [&](double v) {
    check(v);
    check(-v);
  };
  // The exponents run from the smallest subnormal, 2^-1074, to the largest finite power of two.
  // Doubles just below a power of two lie closer together than those just above, so the range of
  // decimals that read back correctly is lopsided there, a classic trap for shortest-digit code.
  for (int e = -1074; e <= 1023; ++e) {
    const double p = std::ldexp(1.0, e);
    both(p);
    both(std::nextafter(p, 0.0));
    both(std::nextafter(p, HUGE_VAL));
  }
  // Starting at 0 also covers negative zero, since the negation happens on a double.
  for (int i = 0; i <= 100000; ++i) both(i);
  for (int i = 0; i <= 10000; ++i) {
    // Dividing by 10 and multiplying by 0.1 are not the same: for 3 they give 0.3 and
    // 0.30000000000000004. Sixteenths are exact in binary, while thirds never end unless they come
    // out whole.
    both(i / 10.0);
    both(i / 100.0);
    both(i / 3.0);
    both(i * 0.1);
    both(i / 16.0);
  }
  double x = 0, y = 0;
  for (int i = 0; i < 100000; ++i) {  // positions stepped by speeds, like the sprites'
    // Rounding errors build up from step to step, so these sums tend to need many more digits than
    // the speeds themselves.
    x += 0.3;
    y -= 2.5 / 3.0;
    both(x);
    both(y);
    both(std::sin(i * 0.01) * 4.0);
  }
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t bits = next();
    // Raw bits reach every kind of double, infinities and NaNs included, for which null is
    // expected.
    check(std::bit_cast<double>(bits));
    // The mask clears the eleven exponent bits and keeps the sign and the fraction.
    check(std::bit_cast<double>(bits & 0x800FFFFFFFFFFFFFu));           // subnormal
    // The shift keeps the sign and drops 0 to 63 low bits, which spreads the whole numbers over
    // all magnitudes: a shift of 60 leaves values from -8 to 7.
    check(static_cast<double>(static_cast<std::int64_t>(bits) >> (bits % 64)));  // whole number
    if (i % 4 == 0) {  // a short decimal: up to 9 digits, any exponent
      // The upper half is converted to int and may be negative, so the exponent runs from -329 to
      // 329. At the extremes strtod gives infinity or zero, and both are valid inputs here.
      const std::string s = std::to_string(bits % 1000000000u) + "e" + std::to_string(int(bits >> 32) % 330);
      check(std::strtod(s.c_str(), nullptr));
      // The companion case is always negative, with up to three digits and an exponent of zero or
      // below. Other bits choose its exponent, so it varies separately from the first.
      check(std::strtod(("-" + std::to_string(bits % 1000) + "e-" + std::to_string((bits >> 40) % 330)).c_str(), nullptr));
    }
  }
  // One check covers the whole run, so the mismatches that were not printed still fail the test
  // and are counted here.
  EXPECT_EQ(wrong, 0u) << "of " << checked;
  std::printf("%llu doubles checked\n", static_cast<unsigned long long>(checked));
}
#endif

TEST(Json, StringsAreEscaped) {
  std::string out;
  AppendJsonString(out, "a\"b\\c\nd\te\x01 弾");
  EXPECT_EQ(out, "\"a\\\"b\\\\c\\nd\\te\\u0001 弾\"");
}

}  // namespace
