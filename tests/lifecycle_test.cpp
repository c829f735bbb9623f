// What the form announces of its game, against what the game's state did
// frame by frame: each edge once, in the frame it happened, with the score
// and length of each game; and a listener that goes, or follows another
// form, hears no more of this one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/sound/HeadlessSound.h"
#include "devices/video/HeadlessDisplay.h"
#include "replays/ReplaySeek.h"
#include "shell/UnitForm.h"
#include "tests/Play.h"

namespace {

// Notes what it hears, with the frame it heard it in.
struct TNoted final : TGameListener {
  std::uint64_t frame = 0;
  std::vector<std::string> heard;
  void TitleShown() override { heard.push_back(std::to_string(frame) + " title"); }
  void GameStarted() override { heard.push_back(std::to_string(frame) + " start"); }
  void GameEnded(const TGameEnd& e) override {
    heard.push_back(std::to_string(frame) + " end " + std::to_string(e.Score) + " " + std::to_string(e.Frames));
  }
  void FramePlayed() override { ++frame; }
};

TEST(Lifecycle, TheFormAnnouncesEachEdgeOfItsGameInTheFrameItHappened) {
  TFontLibrary fonts;
  THeadlessDisplay display(fonts);
  THeadlessSound sound(true);
  const TReplay replay = RandomPlay(7877, 30000);
  TReplayPosition run(replay, *replay.Seed, display, sound);
  TNoted noted;
  noted.Follow(&run.Form().Lifecycle);
  // What the game's state says, read after each frame as a poller would.
  std::vector<std::string> expected;
  std::uint8_t before = GameState;
  std::uint64_t started = 0;
  run.OnFrame = [&](std::uint64_t frame) {
    const std::string at = std::to_string(frame - 1);  // the listener counts from 0, before its frame ends
    if (before != gsTitle && GameState == gsTitle) expected.push_back(at + " title");
    if (before != gsPlay && GameState == gsPlay) {
      expected.push_back(at + " start");
      started = frame;
    }
    if (before == gsPlay && GameState != gsPlay)
      expected.push_back(at + " end " + std::to_string(Score) + " " + std::to_string(frame - started + 1));
    before = GameState;
    sound.TakeStarted();
  };
  run.RunTo(UINT64_MAX);
  // The listener hears the end of a game before the title after it and a
  // start after the title: ordered within a frame as the poller saw them.
  ASSERT_GT(expected.size(), 6u) << "a few games at least";
  EXPECT_EQ(noted.heard, expected);
  EXPECT_EQ(noted.frame, run.Frame());
}

TEST(Lifecycle, AListenerHearsOnlyTheFormItFollowsAndNoneOnceItHasGone) {
  TFontLibrary fonts;
  THeadlessDisplay display(fonts);
  THeadlessSound sound(true);
  const TReplay replay = RandomPlay(11, 400);
  TNoted noted;
  {
    TReplayPosition first(replay, *replay.Seed, display, sound);
    noted.Follow(&first.Form().Lifecycle);
    first.RunTo(100);
    EXPECT_EQ(noted.frame, 100u);
    EXPECT_EQ(noted.Phase(), TGamePhase::Play);
  }
  // The form gone, the listener follows nothing and is between games.
  EXPECT_EQ(noted.Followed(), nullptr);
  EXPECT_EQ(noted.Phase(), TGamePhase::Between);
  TReplayPosition second(replay, *replay.Seed, display, sound);
  second.RunTo(50);
  EXPECT_EQ(noted.frame, 100u);
  // A listener that goes while it is followed leaves nothing behind.
  {
    TNoted brief;
    brief.Follow(&second.Form().Lifecycle);
    second.RunTo(60);
    EXPECT_EQ(brief.frame, 10u);
  }
  second.RunTo(70);
}

}  // namespace
