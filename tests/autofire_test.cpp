// Auto-fire: a held fire button as presses at a steady rate, what the
// recorder keeps of it, and the ship's volleys with it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/Random.h"
#include "devices/input/AutoFire.h"
#include "replays/Replay.h"
#include "testkit/HeadlessGame.h"
#include "testkit/ReplayRecorder.h"

namespace {

TDXInputStates Held(std::initializer_list<TDXInputState> list) {
  TDXInputStates s;
  for (auto st : list) s.Include(st);
  return s;
}

// The input the player holds: a list of frames' states, polled one by one.
struct Script : TInputSource {
  std::vector<TDXInputStates> frames;
  std::size_t next = 0;
  TDXInputStates Poll() override { return next < frames.size() ? frames[next++] : TDXInputStates(); }
};

std::string Pattern(TAutoFireInput& a, int polls) {
  std::string s;
  for (int i = 0; i < polls; ++i) s += a.Poll().Contains(isButton1) ? '1' : '.';
  return s;
}

TEST(AutoFire, PressesAtTheRate) {
  struct Case {
    int rate;
    int period;
  };
  // A frame is 16 ms: 62.5 polls a second.
  for (const Case c : {Case{30, 2}, Case{20, 3}, Case{15, 4}, Case{10, 6}, Case{1, 63}}) {
    SCOPED_TRACE(c.rate);
    Script held;
    held.frames.assign(200, Held({isButton1, isLeft}));
    TAutoFireInput a(&held, c.rate);
    EXPECT_EQ(a.Period(), c.period);
    const std::string got = Pattern(a, 200);
    std::string want;
    for (int i = 0; i < 200; ++i) want += i % c.period == 0 ? '1' : '.';
    EXPECT_EQ(got, want);
  }
}

TEST(AutoFire, OtherStatesPassAndAReleaseStartsAfresh) {
  Script player;
  // Held 5 polls, let go 2, held again 3.
  for (int i = 0; i < 10; ++i)
    player.frames.push_back(i < 5 || i >= 7 ? Held({isButton1, isUp, isButton2}) : Held({isUp}));
  TAutoFireInput a(&player, 20);  // every third poll
  std::vector<TDXInputStates> got;
  for (int i = 0; i < 10; ++i) got.push_back(a.Poll());
  std::string fire;
  for (const auto& s : got) {
    EXPECT_TRUE(s.Contains(isUp));
    fire += s.Contains(isButton1) ? '1' : '.';
  }
  EXPECT_EQ(fire, "1..1...1..");
  EXPECT_TRUE(got[1].Contains(isButton2));  // only fire pulses
}

TEST(AutoFire, OffPassesEverythingThrough) {
  Script player;
  player.frames.assign(50, Held({isButton1}));
  TAutoFireInput a(&player, 0);
  EXPECT_EQ(Pattern(a, 50), std::string(50, '1'));
  TAutoFireInput none(nullptr, 10);
  EXPECT_TRUE(none.Poll().Empty());
}

// The recorder wraps auto-fire, so a replay holds the presses the game got.
TEST(AutoFire, TheRecordingHoldsWhatTheGameWasGiven) {
  Script player;
  player.frames.assign(12, Held({isButton1}));
  TAutoFireInput a(&player, 15);  // every fourth poll
  TRecordedInput recorded(&a);
  TReplayRecorder recorder(1);
  for (int i = 0; i < 12; ++i) {
    recorded.Poll();
    recorder.Add(16, recorded.Last());
  }
  EXPECT_EQ(FormatReplay(recorder.Replay()),
            "zephra-replay 2\nseed 1\n16 button1\n16*3\n16 button1\n16*3\n16 button1\n16*3\n");
}

// Held from the title through five seconds of play, the fire button gives
// a volley every 31 frames; with auto-fire at 10 a second, a press every 6
// polls, the first of them the title's, which starts the game.
TEST(AutoFire, HeldFireInTheGame) {
  for (int rate : {0, 10}) {
    SCOPED_TRACE(rate);
    THeadlessGame g;
    g.form->FormCreate(1, 0);
    TAutoFireInput autoFire(&g.input, rate);
    g.form->DXInput1.Source = &autoFire;
    g.Start();
    ASSERT_EQ(GameState, gsPlay);
    int volleys = 0;
    for (int frame = 0; frame < 310; ++frame)
      for (const auto& s : g.Tick(Held({isButton1})))
        volleys += s == "弾";
    EXPECT_EQ(volleys, rate ? 51 : 10);  // polls 6, 12, ... 306; frames 0, 31, ... 279
  }
}

}  // namespace
