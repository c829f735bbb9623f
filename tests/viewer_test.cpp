// Watching a replay with the viewer's keys, and the best scores over the
// title: whatever is pressed, the game plays as the straight run played it;
// a jump lands on the straight run's frame and picture; fast speeds draw no
// more often than a screen shows; and what is shown goes over the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "devices/sound/HeadlessSound.h"
#include "devices/video/HeadlessDisplay.h"
#include "overlays/ScoreBoard.h"
#include "records/RecordTime.h"
#include "replays/ReplayViewer.h"
#include "shell/UnitForm.h"
#include "tests/Play.h"
#include "traces/Trace.h"

namespace fs = std::filesystem;

namespace {

// A game started at once and played with a tick of 16 ms each frame.
TReplay EvenPlay(std::uint64_t frames) {
  TReplay replay;
  replay.Seed = 21;
  replay.Runs = {{16, 2, {}}, {16, frames - 2, States({isButton1, isLeft})}};
  return replay;
}

// A wall clock that moves only when slept on, or when the test moves it.
class FakeWall final : public TWallTime {
 public:
  TTime Now() override { return t; }
  void SleepUntil(TTime until) override { t = std::max(t, until); }
  double Ms() const { return std::chrono::duration<double, std::milli>(t - start).count(); }
  TTime t{std::chrono::seconds(100)};
  const TTime start = t;
};

// The window: the pictures it is handed, with the frame each showed.
class Screen final : public TDXDraw, public TWindow {
 public:
  explicit Screen(TFontLibrary& fonts) : TDXDraw(fonts) {}
  bool Fullscreen() const override { return false; }
  void SetFullscreen(bool) override {}
  void Repaint() override { ++repaints; }
  int presents = 0, repaints = 0;
  std::function<void()> onPresent;  // as the overlays are drawn over a picture

 protected:
  void Present(const TDirectDrawSurface&) override {
    ++presents;
    if (onPresent) onPresent();
  }
};

// A sound device that notes the voices it starts.
class Voices final : public TDXSound {
 public:
  Voices() { Initialized = true; }
  void SetPaused(bool) override {}
  int started = 0;

 protected:
  void StartVoice(TWave&) override { ++started; }
};

// Presses keys as the test says at each pass; a wait for the window moves
// the wall clock as the wait would.
class Keyboard final : public TEventSource {
 public:
  explicit Keyboard(FakeWall& wall) : wall(wall) {}
  std::function<void(TWindowKeys&)> each;
  bool Pump(TWindowKeys& keys) override {
    if (each) each(keys);
    return true;
  }
  void Wait(int ms) override { wall.t += std::chrono::milliseconds(ms); }

 private:
  FakeWall& wall;
};

std::size_t PictureHash(TDXDraw& display) {
  std::string pixels;
  for (int y = 0; y < SurfaceHeight; ++y)
    for (int x = 0; x < SurfaceWidth; ++x) pixels += std::to_string(display.Surface().Pixel(x, y)) + ",";
  return std::hash<std::string>()(pixels);
}

// Each frame of a replay's straight run: its trace line with the sprites.
std::vector<std::string> StraightLines(const TReplay& replay) {
  TFontLibrary fonts;
  THeadlessDisplay display(fonts);
  THeadlessSound sound(true);
  TReplayPosition run(replay, *replay.Seed, display, sound);
  std::vector<std::string> lines;
  run.OnFrame = [&](std::uint64_t frame) { lines.push_back(TraceLine(run.Form(), frame, sound.TakeStarted(), true)); };
  run.RunTo(UINT64_MAX);
  return lines;
}

// A viewer on the test's devices, with what it reports.
struct Watching {
  explicit Watching(const TReplay& replay)
      : screen(fonts),
        keyboard(wall),
        controls(screen, sound, "face"),
        viewer(replay, *replay.Seed, {}, TViewerDevices{screen, screen, sound, &keyboard, wall}, controls, "") {
    viewer.OnFrame = [this](const TForm1& form, std::uint64_t frame) {
      const auto sounds = sound.TakeStarted();
      // A jump runs with the sound quiet: the frame it lands on is reported so.
      reports.push_back({frame, sounds.size(), sound.Quiet()});
      lines[frame] = TraceLine(form, frame, sounds, true);
      if (screen.presents != presentsSeen) shown = frame;
      presentsSeen = screen.presents;
      if (onFrame) onFrame(frame);
    };
  }
  // Passes until it is over; false when it never was.
  bool RunOut() {
    for (int pass = 0; pass < 10000000; ++pass)
      if (!viewer.Pass()) return true;
    return false;
  }
  // Presses keys the first time the viewer stands at a frame.
  void At(std::map<std::uint64_t, std::vector<TWindowKey>> script) {
    keyboard.each = [this, script](TWindowKeys& keys) mutable {
      const std::uint64_t f = viewer.Frame();
      if (auto it = script.find(f); it != script.end()) {
        const std::vector<TWindowKey> pressed = it->second;
        script.erase(it);  // each once
        for (TWindowKey k : pressed) keys.Pressed(k);
      }
      if (more) more(keys);
    };
  }

  TFontLibrary fonts;
  FakeWall wall;
  Screen screen;
  Voices sound;
  Keyboard keyboard;
  TControls controls;
  TReplayViewer viewer;
  struct Report {
    std::uint64_t frame;
    std::size_t sounds;
    bool landed;
  };
  std::vector<Report> reports;  // in the order they came
  std::map<std::uint64_t, std::string> lines;
  std::function<void(std::uint64_t)> onFrame;
  std::function<void(TWindowKeys&)> more;  // after the script, each pass
  std::uint64_t shown = 0;  // the last frame handed to the screen
  int presentsSeen = 0;
};

// ---------------------------------------------------------------------------
// Watching

TEST(ReplayViewer, PauseStepsAndSpeedsChangeWhenTheTicksComeNeverWhatTheyDo) {
  const TReplay replay = RandomPlay(104729, 3000);
  const std::vector<std::string> straight = StraightLines(replay);
  Watching w(replay);
  // Faster up to 8x and past it, a pause at 8x with ten steps in it, slower
  // to 1/4x and past it, a step from playing (which pauses) and ten more.
  using K = TWindowKey;
  w.At({{100, {K::Faster, K::Faster, K::Faster, K::Faster}},
        {900, {K::Pause}},
        {1500, {K::Slower, K::Slower, K::Slower, K::Slower, K::Slower, K::Slower}},
        {1550, {K::StepFrame}},
        {1600, {K::Faster, K::Faster, K::Pause, K::Pause}}});
  int steps = 0;
  w.more = [&](TWindowKeys& keys) {
    if (!w.controls.Paused()) return;  // playing, or a step under way
    if (steps < 10 || (w.viewer.Frame() >= 1550 && steps < 20)) {
      ++steps;
      keys.Pressed(K::StepFrame);
    } else {
      keys.Pressed(K::Pause);
    }
  };
  ASSERT_TRUE(w.RunOut());
  EXPECT_EQ(w.viewer.Over(), TReplayViewer::TOver::Ended);
  EXPECT_EQ(steps, 20);
  // Every frame once, in order, as the straight run had it.
  ASSERT_EQ(w.reports.size(), straight.size());
  for (std::size_t i = 0; i < straight.size(); ++i) {
    ASSERT_EQ(w.reports[i].frame, i + 1);
    ASSERT_EQ(w.lines[i + 1], straight[i]) << "frame " << i + 1;
  }
}

TEST(ReplayViewer, EachSpeedPlaysAtItsShareOfTheRecordedPaceAndPauseHoldsIt) {
  // Frames of 16 ms each: 100 frames take 1.6 s at 1x.
  Watching w(EvenPlay(1000));
  std::map<std::uint64_t, double> at;  // the wall clock at each frame
  w.onFrame = [&](std::uint64_t f) { at[f] = w.wall.Ms(); };
  const std::map<std::uint64_t, TWindowKey> keys = {{100, TWindowKey::Faster},  {200, TWindowKey::Faster},
                                                    {300, TWindowKey::Faster},  {400, TWindowKey::Slower},
                                                    {500, TWindowKey::Slower},  {600, TWindowKey::Slower},
                                                    {700, TWindowKey::Slower},  {750, TWindowKey::Slower},
                                                    {780, TWindowKey::Pause}};
  std::uint64_t pressed = 0;
  double pausedAt = 0;
  w.keyboard.each = [&](TWindowKeys& k) {
    const std::uint64_t f = w.viewer.Frame();
    if (auto it = keys.find(f); it != keys.end() && pressed != f) {
      pressed = f;
      k.Pressed(it->second);
      if (it->second == TWindowKey::Pause) pausedAt = w.wall.Ms();
    }
    // Held for ten seconds of the wall clock.
    if (w.controls.PauseOn() && w.wall.Ms() >= pausedAt + 10000) k.Pressed(TWindowKey::Pause);
  };
  ASSERT_TRUE(w.RunOut());
  auto took = [&](std::uint64_t from, std::uint64_t to) { return at[to] - at[from]; };
  // 100 frames at each speed: 2x, 4x, 8x, 4x, 2x, 1x, then 50 at 1/2x and
  // 30 at 1/4x.
  EXPECT_NEAR(took(2, 100), 98 * 16.0, 1);
  EXPECT_NEAR(took(101, 200), 99 * 8.0, 1);
  EXPECT_NEAR(took(201, 300), 99 * 4.0, 1);
  EXPECT_NEAR(took(301, 400), 99 * 2.0, 1);
  EXPECT_NEAR(took(401, 500), 99 * 4.0, 1);
  EXPECT_NEAR(took(501, 600), 99 * 8.0, 1);
  EXPECT_NEAR(took(601, 700), 99 * 16.0, 1);
  EXPECT_NEAR(took(701, 750), 49 * 32.0, 1);
  EXPECT_NEAR(took(751, 780), 29 * 64.0, 1);
  // Paused at frame 780 for ten seconds, it goes on where it stood.
  EXPECT_NEAR(took(780, 781), 10000 + 64.0, 12);
  EXPECT_EQ(SpeedText(ReplaySpeeds[w.viewer.SpeedIndex()]), "1/4x");
}

TEST(ReplayViewer, FastSpeedsDrawAFrameOnlyAsOftenAsTheScreenShowsOneAndPauseOnADrawnOne) {
  Watching w(EvenPlay(3000));
  std::map<std::uint64_t, double> at;
  std::map<std::uint64_t, int> presents;
  std::string line;
  w.screen.onPresent = [&] { line = w.viewer.Line(); };
  w.onFrame = [&](std::uint64_t f) {
    at[f] = w.wall.Ms();
    presents[f] = w.screen.presents;
  };
  std::uint64_t pressed = 0;
  w.keyboard.each = [&](TWindowKeys& k) {
    const std::uint64_t f = w.viewer.Frame();
    if (f == 300 && pressed < 300) {
      pressed = 300;
      for (int i = 0; i < 3; ++i) k.Pressed(TWindowKey::Faster);  // 8x
    }
    if (f == 1801 && pressed < 1801) {
      pressed = 1801;
      k.Pressed(TWindowKey::Pause);
    }
    if (pressed == 1801 && w.controls.Paused()) w.viewer.Stop();
  };
  ASSERT_TRUE(w.RunOut());
  // At 1x each frame is drawn.
  EXPECT_EQ(presents[300] - presents[1], 299);
  // At 8x, 1,500 frames in 3 s: a picture every 16 ms at most, and near
  // as many as that.
  const double ms = at[1800] - at[301];
  EXPECT_NEAR(ms, 1499 * 2.0, 1);
  const int drawn = presents[1800] - presents[301];
  EXPECT_LE(drawn, ms / 16 + 1);
  EXPECT_GE(drawn, ms / 16 / 2);
  // Paused where the last frame was not drawn, it stops one frame on, and
  // that frame is shown, with its own number on the line.
  EXPECT_EQ(w.viewer.Frame(), w.shown);
  EXPECT_NE(line.find("frame " + std::to_string(w.shown) + " "), std::string::npos) << line;
  EXPECT_LE(w.viewer.Frame(), 1803u);
  EXPECT_TRUE(w.controls.PauseOn());
}

TEST(ReplayViewer, AJumpLandsOnTheFrameAndPictureOfAStraightRunQuietlyAndPlaysOnFromThere) {
  const TReplay replay = RandomPlay(7919, 4000);
  const std::vector<std::string> straight = StraightLines(replay);
  const std::uint64_t last = straight.size();
  using K = TWindowKey;
  // Where each press is made, and the frame it lands on: 10 s is 625 frames;
  // back it stops at the first, and on past the end at the last.
  const std::map<std::uint64_t, std::vector<K>> presses = {
      {1300, {K::JumpBack}}, {700, {K::JumpOn}}, {1400, {K::ToStart}}, {40, {K::JumpBack, K::JumpOn}},
      {660, {K::JumpOn}},    {2000, {K::JumpOn, K::JumpOn, K::JumpOn, K::JumpOn, K::JumpOn}}};
  const std::vector<std::uint64_t> targets = {626, 1285, 675, 1325, 1, last};
  // The straight run's pictures at the frames landed on.
  std::map<std::uint64_t, std::size_t> pictures;
  {
    TFontLibrary fonts;
    THeadlessDisplay display(fonts);
    THeadlessSound sound(true);
    TReplayPosition run(replay, *replay.Seed, display, sound);
    run.OnFrame = [&](std::uint64_t f) {
      if (std::find(targets.begin(), targets.end(), f) != targets.end()) pictures[f] = PictureHash(display);
    };
    while (!run.Ended()) run.RunTo(run.Frame() + 1);
  }
  ASSERT_EQ(pictures.size(), targets.size());

  Watching w(replay);
  w.At(presses);
  std::vector<std::pair<std::uint64_t, std::size_t>> landed;
  w.onFrame = [&](std::uint64_t f) {
    if (w.reports.back().landed) landed.push_back({f, PictureHash(w.screen)});
  };
  // Past the end it waits on the last frame; going on ends the replay.
  bool waited = false;
  w.more = [&](TWindowKeys& keys) {
    if (w.controls.PauseOn()) {
      EXPECT_EQ(w.viewer.Frame(), last);
      waited = true;
      keys.Pressed(K::Pause);
    }
  };
  ASSERT_TRUE(w.RunOut());
  EXPECT_EQ(w.viewer.Over(), TReplayViewer::TOver::Ended);
  EXPECT_TRUE(waited);
  ASSERT_EQ(landed.size(), targets.size());
  for (std::size_t i = 0; i < targets.size(); ++i) {
    EXPECT_EQ(landed[i].first, targets[i]);
    EXPECT_EQ(landed[i].second, pictures[targets[i]]) << "the picture of frame " << targets[i];
  }
  // Each frame reported is the straight run's, its sounds among it; played
  // frames follow one another, and only they were heard: a jump is quiet.
  std::size_t heard = 0;
  for (std::size_t i = 0; i < w.reports.size(); ++i) {
    const auto& r = w.reports[i];
    if (!r.landed) {
      heard += r.sounds;
      if (i > 0) {
        ASSERT_EQ(r.frame, w.reports[i - 1].frame + 1) << "report " << i;
      }
    }
  }
  EXPECT_EQ(w.sound.started, static_cast<int>(heard));
  EXPECT_GT(heard, 0u);
  for (const auto& [f, line] : w.lines) EXPECT_EQ(line, straight[f - 1]) << "frame " << f;
}

TEST(ReplayViewer, WithoutJumpsTheJumpKeysDoNothing) {
  const TReplay replay = EvenPlay(900);
  Watching w(replay);
  w.viewer.Jumps = false;
  w.keyboard.each = [&](TWindowKeys& k) {
    if (w.viewer.Frame() % 100 == 50)
      for (TWindowKey key : {TWindowKey::JumpBack, TWindowKey::JumpOn, TWindowKey::ToStart}) k.Pressed(key);
  };
  ASSERT_TRUE(w.RunOut());
  ASSERT_EQ(w.reports.size(), 900u);
  for (std::size_t i = 0; i < w.reports.size(); ++i) ASSERT_EQ(w.reports[i].frame, i + 1);
}

TEST(ReplayViewer, EscapeEndsItThroughTheFormAndTheLineTellsWhereItStands) {
  Watching w(EvenPlay(2000));
  using K = TWindowKey;
  w.At({{100, {K::Faster, K::Pause}}, {300, {K::Escape}}});
  w.more = [&](TWindowKeys& keys) {
    if (!w.controls.PauseOn()) return;
    // Frame 100 is 1.6 s from the start of frame 1.
    const std::string line = w.viewer.Line();
    EXPECT_EQ(line.substr(0, line.find("score")), "2x paused  00:01  frame 100  ");
    keys.Pressed(K::Pause);
  };
  ASSERT_TRUE(w.RunOut());
  EXPECT_EQ(w.viewer.Over(), TReplayViewer::TOver::Escaped);
  EXPECT_EQ(w.viewer.Frame(), 300u);
  EXPECT_EQ(w.viewer.Line().substr(0, 4), "2x  ");
}

TEST(ReplayViewer, TimesAndSpeedsAreWrittenAsTheLineShowsThem) {
  EXPECT_EQ(GameTime(0), "00:00");
  EXPECT_EQ(GameTime(62), "00:00");
  EXPECT_EQ(GameTime(63), "00:01");
  EXPECT_EQ(GameTime(3750), "01:00");
  EXPECT_EQ(GameTime(3750 * 75), "75:00");
  std::vector<std::string> speeds;
  for (const auto& s : ReplaySpeeds) speeds.push_back(SpeedText(s));
  EXPECT_EQ(speeds, (std::vector<std::string>{"1/4x", "1/2x", "1x", "2x", "4x", "8x"}));
}

// ---------------------------------------------------------------------------
// The best scores over the title

// A canvas that notes what is drawn on it: text 6 pixels a character, 13 high.
struct NotingCanvas final : TOverlayCanvas {
  struct Drawn {
    TRect box;
    std::string text;
    TColor color;
  };
  std::vector<Drawn> drawn;
  void FillRect(const TRect& r, TColor c) override { drawn.push_back({r, "", c}); }
  void TextSize(const std::string& text, const TOverlayFont&, int& w, int& h) override {
    w = 6 * static_cast<int>(text.size());
    h = 13;
  }
  void TextOut(int x, int y, const std::string& text, const TOverlayFont& font) override {
    drawn.push_back({{x, y, x + 6 * static_cast<int>(text.size()), y + 13}, text, font.Color});
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const auto& d : drawn)
      if (!d.text.empty()) out.push_back(d.text);
    return out;
  }
};

class ScoreBoardTest : public ::testing::Test {
 protected:
  ScoreBoardTest() {
    static int n = 0;
    folder = fs::temp_directory_path() / ("zephra-viewer-test-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
    fs::remove_all(folder);
    fs::create_directories(folder);
    GameState = gsTitle;
  }
  ~ScoreBoardTest() override {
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
                   "game" + std::to_string(i + 1) + ".replay"});
    }
    std::ofstream(folder / "scores.txt") << FormatScoreTable(table);
    records = std::make_unique<TPlayerRecords>(folder.string(), 100);
    records->OnTrouble = [this](const TTrouble& t) { said.push_back(t.Line); };
    records->Flush();
    records->Poll();
    return *records;
  }
  TScoreBoard Board() { return TScoreBoard(*records, "face", [this] { return now; }); }

  fs::path folder;
  std::unique_ptr<TPlayerRecords> records;
  TScoreBoard::TClock::time_point now{std::chrono::hours(1)};
  std::vector<std::string> said;
};

TEST_F(ScoreBoardTest, TheTableIsOverTheTitlesBoxClearOfItsTextsAndOnlyOnTheTitle) {
  Table(12);
  ASSERT_EQ(records->Table().Entries.size(), 10u);
  TScoreBoard board = Board();
  NotingCanvas c;
  board.Draw(c);
  const auto texts = c.Texts();
  ASSERT_EQ(texts.size(), 12u);  // heading, ten rows, keys
  EXPECT_EQ(texts[0], "BEST SCORES");
  EXPECT_EQ(texts[1], " 1  12000 12-21 19:30  2:00");
  EXPECT_EQ(texts[10], "10   3000 12-12 19:30  0:30");
  // The title's own texts, as its picture has them, and the band under its
  // box (kept for other things over the title) are left clear.
  const TRect title[] = {{114, 102, 507, 139}, {121, 207, 416, 252}, {111, 303, 222, 315}, {181, 364, 471, 384}};
  for (const auto& d : c.drawn) {
    SCOPED_TRACE(d.text);
    EXPECT_GE(d.box.Left, TScoreBoard::Panel.Left);
    EXPECT_LE(d.box.Right, TScoreBoard::Panel.Right);
    EXPECT_GE(d.box.Top, TScoreBoard::Panel.Top);
    EXPECT_LE(d.box.Bottom, TScoreBoard::Panel.Bottom);
    for (const TRect& t : title) EXPECT_FALSE(OverlapRect(d.box, t));
  }
  // In play, and before any game, nothing.
  for (std::uint8_t state : {gsPlay, gsReset}) {
    GameState = state;
    NotingCanvas playing;
    board.Draw(playing);
    EXPECT_TRUE(playing.drawn.empty());
    EXPECT_EQ(board.Keys(), TKeySet::Play);
    EXPECT_FALSE(board.Take(TWindowKey::WatchEntry));
  }
  GameState = gsTitle;
  EXPECT_TRUE(said.empty());
  fs::remove(folder / "scores.txt");
  Table(0);
  TScoreBoard none = Board();
  NotingCanvas empty;
  none.Draw(empty);
  EXPECT_TRUE(empty.drawn.empty());
}

TEST_F(ScoreBoardTest, KeysChooseAGameOnTheTitleAndRWatchesItsReplay) {
  Table(3);
  TScoreBoard board = Board();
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
  TScoreBoard board = Board();
  // The keeper has entered a game of 2500 as the second best: the table
  // holds it at once, before it is written.
  TKeptGame game;
  game.Entry = {2500, 900, "2026-12-20T20:00:00Z", "new.replay"};
  game.Place = records->EndGame(records->StartGame("2026-12-20T200000Z", "zephra-replay 2\n"), game.Entry, true);
  ASSERT_EQ(game.Place, 2);
  board.GameEnded(game);
  EXPECT_EQ(board.Word(), "GAME OVER  SCORE 2500  2nd best");
  EXPECT_EQ(board.Chosen(), 1u);  // and it is the game chosen
  EXPECT_EQ(board.Table().Entries.size(), 4u);
  // On the title, along the top border; with the next game under way, at
  // the foot of the side panel.
  for (std::uint8_t state : {gsTitle, gsReset, gsPlay}) {
    GameState = state;
    NotingCanvas c;
    board.Draw(c);
    bool found = false;
    for (const auto& d : c.drawn) {
      if (d.text.empty() && state == gsTitle) continue;  // the table's panel
      if (d.text.find("2500") != std::string::npos) found = true;
      if (state == gsPlay) {
        EXPECT_GE(d.box.Left, 480) << d.text;  // the playfield is x 0..480
        EXPECT_LE(d.box.Bottom, 480) << d.text;
      } else if (d.text.find("2500") != std::string::npos && d.text.find("GAME") != std::string::npos) {
        EXPECT_LE(d.box.Bottom, 40) << d.text;
        EXPECT_GE(d.box.Left, 40) << d.text;
      }
    }
    EXPECT_TRUE(found) << int(state);
  }
  now += TScoreBoard::ShowFor;
  EXPECT_EQ(board.Word(), "");
  GameState = gsPlay;
  NotingCanvas later;
  board.Draw(later);
  EXPECT_TRUE(later.drawn.empty());

  // Not among the best, a game without a point, and a practice game.
  TKeptGame low = game;
  low.Place = 0;
  board.GameEnded(low);
  EXPECT_EQ(board.Word(), "GAME OVER  SCORE 2500  not among the best");
  TKeptGame none = low;
  none.Entry.Score = 0;
  board.GameEnded(none);
  EXPECT_EQ(board.Word(), "GAME OVER  SCORE 0  no points: not ranked");
  low.Practice = true;
  board.GameEnded(low);
  EXPECT_EQ(board.Word(), "PRACTICE OVER  SCORE 2500  practice: not among the best");
}

TEST(ScoreBoard, PlacesAreWrittenAsOrdinals) {
  const std::map<int, std::string> places = {{1, "1st"},   {2, "2nd"},   {3, "3rd"},   {4, "4th"},  {10, "10th"},
                                              {11, "11th"}, {12, "12th"}, {13, "13th"}, {21, "21st"}, {22, "22nd"}};
  for (const auto& [n, text] : places) EXPECT_EQ(PlaceText(n), text);
}

}  // namespace
