// Touch steering: fingers turned into the game's own directions and
// buttons, played against the real ship on the headless game.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "devices/input/TouchSteer.h"
#include "player/U_Player.h"
#include "testkit/HeadlessGame.h"
#include "tests/Play.h"

namespace {

// The whole game from its title, its input the touch steering over the
// replayed (here: empty) keyboard, one 16 ms tick a frame.
class TouchGame : public ::testing::Test {
 protected:
  TouchGame()
      : touch(&scene.input, steer, [this]() -> std::optional<TShipPlace> {
          if (GameState != gsPlay || !scene.form->Player) return std::nullopt;
          return TShipPlace{scene.form->Player->X, scene.form->Player->Y};
        }) {
    scene.form->DXInput1.Source = &touch;
    scene.form->FormCreate(5, 0);
  }

  // Ticks until the title is up, taps it, and ticks into the game.
  TMySprite& StartByTap() {
    for (int i = 0; i < 3; ++i) scene.Tick({});
    EXPECT_EQ(GameState, gsTitle);
    steer.Down(1, 100, 100);
    steer.Up(1);  // shorter than a frame
    scene.Tick({});
    EXPECT_EQ(GameState, gsPlay) << "a tap on the title starts a game";
    EXPECT_NE(scene.form->Player, nullptr);
    return *scene.form->Player;
  }

  // Frames until the ship stops; how many it took (at most limit).
  int Settle(int limit = 400) {
    TMySprite& ship = *scene.form->Player;
    int still = 0, frames = 0;
    while (frames < limit && still < 5) {
      const double x = ship.X, y = ship.Y;
      scene.Tick({});
      ++frames;
      still = (ship.X == x && ship.Y == y) ? still + 1 : 0;
    }
    return frames;
  }

  THeadlessGame scene;
  TTouchSteer steer;
  TTouchInput touch;
};

TEST_F(TouchGame, ADragMovesTheShipByTheFingersOwnMovementAndItSettles) {
  struct Case {
    double dx, dy;
  } cases[] = {{60, 0}, {-37.5, 0}, {0, -81}, {25, 25}, {-3, 1.2}, {0.9, -0.9}, {-120, -200}};
  TMySprite& ship = StartByTap();
  for (const Case& c : cases) {
    const double x0 = ship.X, y0 = ship.Y;
    // The finger goes down anywhere and moves in a few steps, faster than
    // the ship can follow; it stays down.
    steer.Down(7, 300, 20);
    for (int i = 1; i <= 4; ++i) {
      steer.Move(7, 300 + c.dx * i / 4, 20 + c.dy * i / 4);
      scene.Tick({});
    }
    const int frames = Settle();
    EXPECT_LT(frames, 400) << "the ship keeps shaking after a drag of " << c.dx << ", " << c.dy;
    // Whole steps of 2 pixels: the ship ends within one pixel of the spot.
    EXPECT_LE(std::abs(ship.X - (x0 + c.dx)), 1.0) << c.dx << ", " << c.dy;
    EXPECT_LE(std::abs(ship.Y - (y0 + c.dy)), 1.0) << c.dx << ", " << c.dy;
    steer.Up(7);
    scene.Tick({});
  }
}

TEST_F(TouchGame, AFingerLiftedMidwayStillTakesTheShipWhereItWasDragged) {
  TMySprite& ship = StartByTap();
  const double x0 = ship.X;
  steer.Down(2, 0, 0);
  steer.Move(2, -90, 0);
  steer.Up(2);
  scene.Tick({});
  EXPECT_LT(ship.X, x0);
  Settle();
  EXPECT_LE(std::abs(ship.X - (x0 - 90)), 1.0);
  // Then the ship is the keyboard's alone: nothing is pressed any more.
  EXPECT_TRUE(steer.Poll(TShipPlace{ship.X, ship.Y}).Empty());
}

TEST_F(TouchGame, AWallStopsTheShipAndTheWayBackMovesItAtOnce) {
  TMySprite& ship = StartByTap();
  steer.Down(3, 0, 0);
  steer.Move(3, 1000, 0);  // far past the right edge
  Settle();
  const double wall = ship.X;
  EXPECT_DOUBLE_EQ(wall, 479 - ship.Width);
  steer.Move(3, 1000 - 40, 0);
  scene.Tick({});
  EXPECT_LT(ship.X, wall) << "the finger's way back is not spent on the overshoot";
  Settle();
  EXPECT_LE(std::abs(ship.X - (wall - 40)), 1.0);
}

TEST_F(TouchGame, DroppedFramesMoveTheShipFurtherYetItStillSettles) {
  TMySprite& ship = StartByTap();
  const double x0 = ship.X, y0 = ship.Y;
  steer.Down(4, 0, 0);
  steer.Move(4, 33, -21);
  // Uneven frames: lags of 16, 48, 16, 80 ms... move the ship 2 to 10 pixels at once.
  const int lags[] = {16, 48, 16, 80, 32, 16, 64, 16, 16, 48};
  for (int round = 0; round < 10; ++round)
    for (int lag : lags) {
      scene.input.Current = {};
      scene.now += lag;
      scene.form->DXTimer1.Idle(scene.now);
    }
  Settle();
  EXPECT_LE(std::abs(ship.X - (x0 + 33)), 1.0);
  EXPECT_LE(std::abs(ship.Y - (y0 - 21)), 1.0);
}

TEST_F(TouchGame, MovesOnTheTitleMoveNoShip) {
  for (int i = 0; i < 3; ++i) scene.Tick({});
  steer.Down(1, 0, 0);
  steer.Move(1, -200, 150);
  scene.Tick({});  // starts the game, the finger still down
  ASSERT_EQ(GameState, gsPlay);
  TMySprite& ship = *scene.form->Player;
  const double x0 = ship.X, y0 = ship.Y;
  for (int i = 0; i < 20; ++i) scene.Tick({});
  EXPECT_DOUBLE_EQ(ship.X, x0);
  EXPECT_DOUBLE_EQ(ship.Y, y0);
}

TEST_F(TouchGame, AFingerDownFiresAtTheHeldCadenceAndASecondFingersTapFiresAnew) {
  StartByTap();
  for (int i = 0; i < 5; ++i) scene.Tick({});
  auto volleys = [this](int frames) {
    int n = 0;
    for (int i = 0; i < frames; ++i)
      for (const std::string& sound : scene.Tick({})) n += sound == "弾";
    return n;
  };
  steer.Down(1, 10, 10);
  EXPECT_EQ(volleys(1), 1) << "the finger fires as it comes down";
  EXPECT_EQ(volleys(20), 0) << "held, the next volley waits for the held cadence";
  steer.Down(2, 200, 10);
  steer.Up(2);
  EXPECT_EQ(volleys(2), 1) << "a second finger's tap fires at once";
  steer.Up(1);
  EXPECT_EQ(volleys(60), 0);
}

TEST_F(TouchGame, TheRepairButtonRepairsOnce) {
  TMySprite& ship = StartByTap();
  ship.SetLife(3);
  steer.SetButton(isButton2, true);
  steer.SetButton(isButton2, false);  // a quick press, between two frames
  scene.Tick({});
  EXPECT_DOUBLE_EQ(ship.Life(), 10.0);
  EXPECT_EQ(ship.FRepair, 0);
}

// ---- Buttons, on the steering alone ----

TEST(TouchSteer, FireIsHeldWhileAFingerIsDownAndATapFiresOnce) {
  TTouchSteer steer;
  const TShipPlace at{100, 300};
  EXPECT_FALSE(steer.Poll(at).Contains(isButton1));
  steer.Down(1, 5, 5);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(steer.Poll(at).Contains(isButton1)) << i;
  // A second finger's tap lets go of fire for one poll, so it fires anew.
  steer.Down(2, 50, 5);
  steer.Up(2);
  EXPECT_FALSE(steer.Poll(at).Contains(isButton1));
  EXPECT_TRUE(steer.Poll(at).Contains(isButton1));
  steer.Down(2, 50, 5);
  steer.Up(1);
  steer.Poll(at);
  EXPECT_TRUE(steer.Poll(at).Contains(isButton1));
  steer.Up(2);
  EXPECT_FALSE(steer.Poll(at).Contains(isButton1));
  // Down and up between two polls: seen once.
  steer.Down(3, 0, 0);
  steer.Up(3);
  EXPECT_TRUE(steer.Poll(std::nullopt).Contains(isButton1));
  EXPECT_FALSE(steer.Poll(std::nullopt).Contains(isButton1));
}

TEST(TouchSteer, AButtonPressShorterThanAFrameReachesOnePoll) {
  TTouchSteer steer;
  steer.SetButton(isButton2, true);
  steer.SetButton(isButton2, false);
  EXPECT_EQ(steer.Poll(std::nullopt), States({isButton2}));
  EXPECT_TRUE(steer.Poll(std::nullopt).Empty());
  steer.SetButton(isButton2, true);
  EXPECT_EQ(steer.Poll(std::nullopt), States({isButton2}));
  EXPECT_EQ(steer.Poll(std::nullopt), States({isButton2}));
  steer.SetButton(isButton2, false);
  EXPECT_TRUE(steer.Poll(std::nullopt).Empty());
}

TEST(TouchSteer, OnlyTheFirstFingerSteersUntilItLifts) {
  TTouchSteer steer;
  steer.Down(1, 0, 0);
  steer.Down(2, 0, 0);
  steer.Move(2, 100, 100);  // the second finger moves: nothing steers
  steer.Poll(TShipPlace{200, 200});
  EXPECT_EQ(steer.Poll(TShipPlace{200, 200}), States({isButton1}));
  steer.Up(1);
  steer.Move(2, 90, 100);  // now it steers, from where it was
  EXPECT_EQ(steer.Poll(TShipPlace{200, 200}), States({isButton1, isLeft}));
}

TEST(TouchSteer, ResetLetsGoOfEverything) {
  TTouchSteer steer;
  steer.Down(1, 0, 0);
  steer.Move(1, 50, 0);
  steer.SetButton(isButton2, true);
  steer.Reset();
  EXPECT_TRUE(steer.Poll(TShipPlace{200, 200}).Empty());
  steer.Move(1, 80, 0);  // a finger from before is not followed
  EXPECT_TRUE(steer.Poll(TShipPlace{200, 200}).Empty());
}

TEST(TouchSteer, TheKeyboardStillPlaysBesideIt) {
  TReplayInput keys;
  keys.Current = States({isLeft, isButton2});
  TTouchSteer steer;
  TTouchInput input(&keys, steer, [] { return std::optional<TShipPlace>(TShipPlace{10, 10}); });
  EXPECT_EQ(input.Poll(), States({isLeft, isButton2}));
  steer.Down(1, 0, 0);
  steer.Move(1, 0, 30);
  EXPECT_EQ(input.Poll(), States({isLeft, isButton2, isButton1, isDown}));
}

}  // namespace
