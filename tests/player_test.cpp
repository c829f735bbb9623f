// The player's ship, its shots and the power-up items.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "SceneLookups.h"
#include "enemies/U_Ene.h"
#include "player/U_Player.h"
#include "testkit/HeadlessGame.h"

namespace {

// Googletest builds this fixture anew for each test, so the scene starts fresh. Score and
// GameState are globals outside it, which is why tests that loop over cases set Score back to 0
// themselves. A test places sprites under the scene's root, sets the held input and then steps the
// game with scene.Frame().
class PlayerTest : public ::testing::Test {
 protected:
  // Tests with several cases call NewEngine() again for each one and then make their sprites anew,
  // so nothing left from one case can collide in the next.
  void SetUp() override { scene.NewEngine(); }

  // The default place is far enough from every edge that small moves are not cut short. The ship
  // starts with life 10, fire power 1 and one repair, which the tests below rely on.
  TMySprite* Ship(double x = 240, double y = 400) {
    auto* ship = new TMySprite(scene.Root());
    ship->X = x;
    ship->Y = y;
    ship->SetImage(&scene.form->DXImageList1.Items[1]);
    ship->SetInput(&scene.form->DXInput1);
    return ship;
  }

  // An enemy that holds still for a long while; when passive it does not
  // move at all, so only the other side runs a collision test.
  TEneSprite* Enemy(double x, double y, double life, bool passive = false) {
    auto* e = new TEneSprite(scene.Root());
    // A zero move held for 1000 time units outlasts the frames any test here runs, so the enemy's
    // place stays fixed and overlaps can be worked out from the start.
    e->FComList = {"move,0,0", "time,1000"};
    // No image is set here, so the box is given by hand: an enemy at (100, 100) covers 100 to 132
    // both ways.
    e->Width = e->Height = 32;
    e->X = x;
    e->Y = y;
    e->FLife = life;
    e->Moved = !passive;
    return e;
  }

  TMyBulletSprite* Shot(double x, double y, double mx = 0, double my = 0) {
    // Sprites move in the order they are made, so whether a test makes the shot or the enemy first
    // decides which side finds the collision.
    auto* b = new TMyBulletSprite(scene.Root());
    b->SetImage(&scene.form->DXImageList1.Items[11]);
    b->X = x;
    b->Y = y;
    // The speed is in pixels per move count, so a frame of two moves covers twice this.
    b->fmx = mx;
    b->fmy = my;
    return b;
  }

  void Hold(const std::vector<TDXInputState>& states) {
    // The whole set is replaced, not added to, and it stays held over the following frames until
    // the next call. Hold({}) lets everything go.
    scene.input.Current = TDXInputStates();
    for (TDXInputState s : states) scene.input.Current.Include(s);
  }

  THeadlessGame scene;
};

// ---- The ship ----

TEST_F(PlayerTest, ShipMovesWithHeldDirectionsAndStaysInThePlayfield) {
  struct Case {
    double x, y;
    std::vector<TDXInputState> held;
    int moveCount;
    double wantX, wantY;
  } cases[] = {
      {240, 400, {}, 1, 240, 400},
      {240, 400, {isUp}, 1, 240, 398},
      {240, 400, {isDown}, 1, 240, 402},
      {240, 400, {isLeft}, 1, 238, 400},
      {240, 400, {isRight}, 3, 246, 400},
      {240, 400, {isUp, isLeft}, 2, 236, 396},
      {240, 400, {isUp, isDown, isLeft, isRight}, 2, 240, 400},
      {52, 52, {isUp}, 3, 52, 50},
      {1, 200, {isLeft}, 1, 0, 200},
      {456, 200, {isRight}, 1, 457, 200},
      {200, 449, {isDown}, 1, 200, 450},
      {457, 450, {isDown, isRight}, 6, 457, 450},
  };
  // Each move count is worth 2 pixels, then the position is limited to X 0..457 and Y 50..450.
  // From Y 52, three moves up would reach 46 and stop at 50. Opposite directions cancel out.
  for (const Case& c : cases) {
    scene.NewEngine();
    TMySprite* ship = Ship(c.x, c.y);
    Hold(c.held);
    scene.Frame(c.moveCount);
    EXPECT_DOUBLE_EQ(ship->X, c.wantX) << "from (" << c.x << ", " << c.y << ")";
    EXPECT_DOUBLE_EQ(ship->Y, c.wantY) << "from (" << c.x << ", " << c.y << ")";
  }
}

TEST_F(PlayerTest, ShipWritesItsCentreEachFrame) {
  TMySprite* ship = Ship(100, 200);
  scene.Frame();
  // The centre is the corner plus half of the 22 by 29 picture: 100 + 11 and 200 + 14.5.
  EXPECT_DOUBLE_EQ(PlayerX, 111.0);
  EXPECT_DOUBLE_EQ(PlayerY, 214.5);
  Hold({isRight});
  scene.Frame();
  EXPECT_DOUBLE_EQ(PlayerX, ship->X + 11.0);
  // The ship went from 100 to 102 in this same frame, so 113 shows that the centre is written
  // after the move, not before it.
  EXPECT_DOUBLE_EQ(PlayerX, 113.0);
}

TEST_F(PlayerTest, RepairRestoresFullLifeOnceAndOnlyWhenDamaged) {
  TMySprite* ship = Ship();
  // The button stays held for the whole test. The repair therefore depends on the life being below
  // full, not on a new press.
  Hold({isButton2});

  // At full life the button does nothing and the repair stays.
  scene.Frame();
  EXPECT_EQ(ship->FRepair, 1);
  EXPECT_EQ(CountOf(scene.Sounds(), "Pin"), 0);

  ship->FLife = 9.99;
  scene.Frame();
  EXPECT_DOUBLE_EQ(ship->FLife, 10.0);
  EXPECT_EQ(ship->FRepair, 0);
  // Sounds() hands over what was played since the last call and empties the list, so each count
  // covers only the frames in between.
  EXPECT_EQ(CountOf(scene.Sounds(), "Pin"), 1);

  // The one repair is spent.
  ship->FLife = 4.5;
  scene.Frame();
  EXPECT_DOUBLE_EQ(ship->FLife, 4.5);
  EXPECT_EQ(CountOf(scene.Sounds(), "Pin"), 0);
}

TEST_F(PlayerTest, FireCadence) {
  // A held button fires every 31 frames. Letting go ends the wait: pressed again in frame 7, the
  // ship fires at once, and the count of 31 starts over from there, giving 38 and 69.
  struct Case {
    const char* name;
    std::vector<int> releasedFrames;
    std::vector<int> wantVolleys;
  } cases[] = {
      {"held from frame 0", {}, {0, 31, 62}},
      {"released in frame 5, pressed again in 7", {5, 6}, {0, 7, 38, 69}},
  };
  for (const Case& c : cases) {
    scene.NewEngine();
    Ship();
    scene.Sounds();
    std::vector<int> volleys;
    for (int frame = 0; frame < 70; ++frame) {
      const bool released =
          std::find(c.releasedFrames.begin(), c.releasedFrames.end(), frame) != c.releasedFrames.end();
      if (released)
        Hold({});
      else
        Hold({isButton1});
      scene.Frame();
      const int shots = CountOf(scene.Sounds(), "弾");
      if (shots > 0) volleys.push_back(frame);
      // A volley plays its sound once however many shots it has, so one sound stands for one
      // volley.
      EXPECT_LE(shots, 1) << c.name << ", frame " << frame;
    }
    EXPECT_EQ(volleys, c.wantVolleys) << c.name;
  }
}

TEST_F(PlayerTest, VolleyGrowsWithFirePower) {
  struct Spot {
    double dx, mx, my;
  };
  const std::vector<Spot> level4 = {{-4, 0, -4}, {+4, 0, -4}, {-6, -1, -3.8}, {+6, +1, -3.8}};
  // Levels 5 to 8 each add one mirrored pair to the level before, so level 5 is the four shots of
  // level 4 plus the first pair, six in all.
  const std::vector<Spot> pairs[4] = {
      {{-6, -2, -3.2}, {+6, +2, -3.2}},
      {{-6, -0.5, -4}, {+6, +0.5, -4}},
      {{-6, -1.5, -3.5}, {+6, +1.5, -3.5}},
      {{-6, -2.5, -2.7}, {+6, +2.5, -2.7}},
  };
  // Indexed by fire power itself; entry 0 stays empty. The order within a level matters, because
  // the shots are compared one by one in the order they were made.
  std::vector<Spot> want[9];
  want[1] = {{+1, 0, -4}};
  want[2] = {{-4, 0, -4}, {+4, 0, -4}};
  want[3] = {{0, 0, -4}, {-4, -1, -3.8}, {+4, +1, -3.8}};
  want[4] = level4;
  for (int level = 5; level <= 8; ++level) {
    want[level] = want[level - 1];
    want[level].insert(want[level].end(), pairs[level - 5].begin(), pairs[level - 5].end());
  }
  const int wantCount[9] = {0, 1, 2, 3, 4, 6, 8, 10, 12};

  for (int level = 1; level <= 8; ++level) {
    scene.NewEngine();
    TMySprite* ship = Ship(240.5, 300);
    ship->FShot = level;
    scene.Sounds();
    Hold({isButton1});
    scene.Frame();
    EXPECT_EQ(CountOf(scene.Sounds(), "弾"), 1) << "level " << level;

    const auto shots = ChildrenOf<TMyBulletSprite>(scene.Root());
    ASSERT_EQ(static_cast<int>(shots.size()), wantCount[level]) << "level " << level;
    // Keeps the loop below from reading past the end of the expected list, and holds the table to
    // the separate counts above.
    ASSERT_EQ(want[level].size(), shots.size());
    // A shot 6 wide centred on a ship 22 wide: 240.5 + 11 - 3 = 248.5. The half pixel shows that
    // the position is not rounded.
    const double c = 240.5 + 22 / 2.0 - 6 / 2.0;
    for (std::size_t i = 0; i < shots.size(); ++i) {
      const TMyBulletSprite* b = shots[i];
      SCOPED_TRACE("level " + std::to_string(level) + ", shot " + std::to_string(i));
      EXPECT_EQ(b->Image(), &scene.form->DXImageList1.Items[11]);
      EXPECT_EQ(b->Width, 6);
      EXPECT_EQ(b->Height, 7);
      // New shots have not moved in the frame that fired them.
      EXPECT_DOUBLE_EQ(b->X, c + want[level][i].dx);
      EXPECT_DOUBLE_EQ(b->Y, 300 - 7);
      EXPECT_DOUBLE_EQ(b->fmx, want[level][i].mx);
      EXPECT_DOUBLE_EQ(b->fmy, want[level][i].my);
      EXPECT_DOUBLE_EQ(b->FLife, 1.0);
    }
  }
}

TEST_F(PlayerTest, RammingTradesLifeForLife) {
  struct Case {
    double shipLife, enemyLife;
    double wantShip, wantEnemy;
    bool shipDestroyed, enemyDestroyed;
  } cases[] = {
      {10, 3, 7, -7, false, true},
      {2, 100, 0, 98, true, false},
      {3, 3, 0, 0, true, true},  // a life of exactly 0 is no life
  };
  // Each side loses the life the other had before the hit: 10 against 3 leaves 7 and -7. A
  // destroyed ship's life is set to 0, so 2 against 100 ends at 0, not -98, while an enemy's may
  // stay negative.
  for (const Case& c : cases) {
    SCOPED_TRACE("ship " + std::to_string(c.shipLife) + " vs enemy " + std::to_string(c.enemyLife));
    scene.NewEngine();
    Score = 0;
    TMySprite* ship = Ship(200, 300);
    ship->FLife = c.shipLife;
    // This enemy is active, so both sides may test for the collision in one frame, yet the lives
    // must be traded only once.
    TEneSprite* enemy = Enemy(195, 290, c.enemyLife);
    scene.Sounds();
    scene.Frame();
    EXPECT_DOUBLE_EQ(ship->FLife, c.wantShip);
    EXPECT_DOUBLE_EQ(enemy->FLife, c.wantEnemy);
    EXPECT_EQ(ship->Fmain != 0, c.shipDestroyed);
    EXPECT_EQ(ship->Collisioned, !c.shipDestroyed);
    EXPECT_EQ(enemy->FMain != 0, c.enemyDestroyed);
    EXPECT_EQ(Score, c.enemyDestroyed ? 10 : 0);
    EXPECT_EQ(CountOf(scene.Sounds(), "爆発"), int(c.shipDestroyed) + int(c.enemyDestroyed));

    // Once traded, the survivor meets the wreck no more.
    scene.Frame();
    EXPECT_DOUBLE_EQ(ship->FLife, c.wantShip);
    EXPECT_DOUBLE_EQ(enemy->FLife, c.wantEnemy);
  }
}

TEST_F(PlayerTest, ShipTradesWithEveryEnemyItTouchesWhileItLives) {
  // Survives both trades.
  TMySprite* ship = Ship(200, 300);
  // Both enemies overlap the ship from the start. It loses 3 and then 2, leaving 5, and each enemy
  // destroyed adds 10 points.
  TEneSprite* a = Enemy(190, 290, 3);
  TEneSprite* b = Enemy(200, 300, 2);
  scene.Frame();
  EXPECT_DOUBLE_EQ(ship->FLife, 5);
  EXPECT_NE(a->FMain, 0);
  EXPECT_NE(b->FMain, 0);
  EXPECT_EQ(Score, 20);

  // Destroyed by the first: the second is not touched.
  scene.NewEngine();
  Score = 0;
  ship = Ship(200, 300);
  // The ship's whole life of 10 goes into this enemy, leaving it 10 of 20. The ship no longer
  // collides after that, so the next one keeps its life of 1.
  a = Enemy(190, 290, 20);
  b = Enemy(200, 300, 1);
  scene.Sounds();
  scene.Frame();
  EXPECT_NE(ship->Fmain, 0);
  EXPECT_DOUBLE_EQ(a->FLife, 10);
  EXPECT_DOUBLE_EQ(b->FLife, 1);
  EXPECT_EQ(b->FMain, 0);
  EXPECT_EQ(CountOf(scene.Sounds(), "爆発"), 1);
  scene.Frame();
  // The hit sets Fmain to 1, and the count goes on only from the next frame.
  EXPECT_EQ(ship->Fmain, 2);
}

TEST_F(PlayerTest, DeathSequenceEndsTheGame) {
  TMySprite* ship = Ship(100, 200);
  // One frame while alive writes the ship's centre, so the values kept here can show later that
  // the dead ship leaves them alone.
  scene.Frame();
  const double px = PlayerX, py = PlayerY;

  ship->DoHit(10);
  EXPECT_EQ(CountOf(scene.Sounds(), "爆発"), 1);
  EXPECT_EQ(ship->Fmain, 1);
  EXPECT_DOUBLE_EQ(ship->FLife, 0.0);
  EXPECT_FALSE(ship->Collisioned);
  EXPECT_EQ(ship->AnimStart, 3);
  EXPECT_EQ(ship->AnimCount, 4);
  EXPECT_TRUE(ship->AnimLooped);

  // A dead ship reads no input: it neither moves, fires nor repairs.
  Hold({isUp, isLeft, isButton1, isButton2});
  // Fmain is 1 right after the hit and grows by one a frame, so it is 149 after these 148 frames.
  // The ship disappears at 150.
  for (int frame = 1; frame <= 148; ++frame) scene.Frame();
  EXPECT_TRUE(ship->Visible);
  scene.Frame();  // 149 frames after the hit
  EXPECT_EQ(ship->Fmain, 150);
  EXPECT_FALSE(ship->Visible);
  EXPECT_DOUBLE_EQ(ship->X, 100);
  EXPECT_DOUBLE_EQ(ship->Y, 200);
  EXPECT_DOUBLE_EQ(ship->FLife, 0.0);
  EXPECT_TRUE(ChildrenOf<TMyBulletSprite>(scene.Root()).empty());
  EXPECT_TRUE(scene.Sounds().empty());
  EXPECT_DOUBLE_EQ(PlayerX, px);
  EXPECT_DOUBLE_EQ(PlayerY, py);

  // These 149 frames bring the total to 298 and Fmain to 299, one short of the 300 that asks for
  // the reset.
  for (int frame = 150; frame <= 298; ++frame) scene.Frame();
  EXPECT_EQ(GameState, gsPlay);
  scene.Frame();  // 299 frames after the hit
  EXPECT_EQ(GameState, gsReset);
  EXPECT_EQ(ship->Fmain, 300);

  // It keeps asking for the reset, and never leaves the engine by itself.
  GameState = gsPlay;
  scene.Frame();
  EXPECT_EQ(GameState, gsReset);
  EXPECT_EQ(ship->Fmain, 300);
  EXPECT_TRUE(InTree(scene.Root(), ship));
}

// ---- Shots ----

TEST_F(PlayerTest, ShotFliesAndLeavesByItsTopLeftCorner) {
  struct Case {
    double x, y, mx, my;
    int moveCount;
    bool removed;
  } cases[] = {
      {100, 100, 0, -4, 1, false}, {100, 100, 1.5, -4, 2, false}, {100, 3, 0, -4, 1, true},
      {100, 4, 0, -4, 1, false},   {478, 100, 1, 0, 1, false},    {479, 100, 1, 0, 1, true},
      {100, 478, 0, 1, 1, false},  {100, 479, 0, 1, 1, true},     {1, 100, -1, 0, 1, false},
      {1, 100, -2, 0, 1, true},
  };
  // Only the top left corner counts, checked after the move: 0 and 479 are still inside, -1 and
  // 480 are out. The shot's own size plays no part.
  for (const Case& c : cases) {
    SCOPED_TRACE("from (" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")");
    scene.NewEngine();
    TMyBulletSprite* shot = Shot(c.x, c.y, c.mx, c.my);
    scene.Frame(c.moveCount);
    // A removed shot is only looked up by its pointer; its fields are read just when it is still
    // in the tree.
    ASSERT_EQ(InTree(scene.Root(), shot), !c.removed);
    if (!c.removed) {
      EXPECT_DOUBLE_EQ(shot->X, c.x + c.moveCount * c.mx);
      EXPECT_DOUBLE_EQ(shot->Y, c.y + c.moveCount * c.my);
    }
  }
}

TEST_F(PlayerTest, ShotLeavingThePlayfieldRunsNoCollisionTest) {
  TMyBulletSprite* shot = Shot(100, 3, 0, -4);
  // The enemy covers Y -20 to 12, so it would overlap the shot at its new Y of -1. Being passive
  // it runs no test of its own, and a hit would leave its life at -0.5.
  TEneSprite* enemy = Enemy(90, -20, 0.5, /*passive=*/true);
  scene.Frame();
  EXPECT_FALSE(InTree(scene.Root(), shot));
  EXPECT_DOUBLE_EQ(enemy->FLife, 0.5);
}

TEST_F(PlayerTest, ShotTradesLifeWithAnEnemyFromEitherSide) {
  struct Case {
    double enemyLife;
    double wantEnemy, wantShot;
    bool enemyDestroyed, shotExploded;
  } cases[] = {
      {3, 2, -2, false, true},
      {1, 0, 0, true, true},
      {0.5, -0.5, 0.5, true, false},
  };
  for (const Case& c : cases) {
    for (bool enemyFirst : {false, true}) {
      SCOPED_TRACE("enemy life " + std::to_string(c.enemyLife) + (enemyFirst ? ", enemy moves first" : ", shot moves first"));
      scene.NewEngine();
      Score = 0;
      TEneSprite* enemy = enemyFirst ? Enemy(100, 100, c.enemyLife) : nullptr;
      // The boxes overlap both before the shot's move, at Y 130, and after it, at 126, so the hit
      // comes in this frame whichever side moves first.
      TMyBulletSprite* shot = Shot(110, 130, 0, -4);
      if (!enemyFirst) enemy = Enemy(100, 100, c.enemyLife);
      scene.Frame();
      EXPECT_DOUBLE_EQ(enemy->FLife, c.wantEnemy);
      EXPECT_DOUBLE_EQ(shot->FLife, c.wantShot);
      EXPECT_EQ(enemy->FMain != 0, c.enemyDestroyed);
      EXPECT_EQ(Score, c.enemyDestroyed ? 10 : 0);
      EXPECT_EQ(shot->Fmain != 0, c.shotExploded);
      EXPECT_EQ(shot->Collisioned, !c.shotExploded);

      // An exploded shot stays where it was hit and goes on the 20th frame
      // after the hit, counting its own move of the hit frame when the
      // enemy hit it before that move; a surviving one flies on.
      const double y = shot->Y;
      const int lastFrame = enemyFirst ? 19 : 20;
      for (int frame = 1; frame < lastFrame; ++frame) scene.Frame();
      ASSERT_TRUE(InTree(scene.Root(), shot));
      if (c.shotExploded) {
        EXPECT_DOUBLE_EQ(shot->Y, y);
        EXPECT_EQ(shot->AnimStart, 3);
        EXPECT_FALSE(shot->AnimLooped);
        scene.Frame();
        EXPECT_FALSE(InTree(scene.Root(), shot));
      } else {
        // A shot with life left keeps its 4 pixels a frame: 72 in the 18 frames run when the enemy
        // moved first, 76 in 19 otherwise.
        EXPECT_DOUBLE_EQ(shot->Y, y - (lastFrame - 1) * 4);
      }
    }
  }
}

TEST_F(PlayerTest, ShotReachesASecondEnemyOnlyIfItSurvivesTheFirst) {
  struct Case {
    double firstLife, secondLife;
    double wantFirst, wantSecond, wantShot;
  } cases[] = {
      {0.5, 3, -0.5, 2.5, -2.5},
      {0.25, 0.25, -0.75, -0.5, 0.5},
      {3, 3, 2, 3, -2},
  };
  // The shot strikes with the life it has left. Against 0.25 and 0.25 it drops from 1 to 0.75,
  // takes the second enemy to -0.5 and keeps 0.5. Passive enemies ensure that only the shot's own
  // test counts.
  for (const Case& c : cases) {
    scene.NewEngine();
    TMyBulletSprite* shot = Shot(110, 110);
    TEneSprite* first = Enemy(100, 100, c.firstLife, /*passive=*/true);
    TEneSprite* second = Enemy(105, 105, c.secondLife, /*passive=*/true);
    scene.Frame();
    EXPECT_DOUBLE_EQ(first->FLife, c.wantFirst);
    EXPECT_DOUBLE_EQ(second->FLife, c.wantSecond);
    EXPECT_DOUBLE_EQ(shot->FLife, c.wantShot);
  }
}

TEST_F(PlayerTest, ShotsIgnoreTheShipAndOtherShots) {
  TMySprite* ship = Ship(200, 300);
  // Both shots lie inside the ship's box and over each other, and with no speed they stay there.
  TMyBulletSprite* a = Shot(205, 305);
  TMyBulletSprite* b = Shot(206, 306);
  scene.Frame();
  EXPECT_DOUBLE_EQ(ship->FLife, 10);
  EXPECT_DOUBLE_EQ(a->FLife, 1);
  EXPECT_DOUBLE_EQ(b->FLife, 1);
}

// ---- Power-up items ----

TEST_F(PlayerTest, PowerItemFallsAndLeavesOnlyWellOutside) {
  // Unlike the ship and the shots, the item gets its picture and size from its own constructor.
  auto* item = new TMyPower(scene.Root());
  EXPECT_EQ(item->Image(), &scene.form->DXImageList1.Items.Find("pow"));
  EXPECT_EQ(item->Width, 32);
  EXPECT_EQ(item->Height, 16);
  item->X = 100;
  item->Y = -10;
  scene.Frame();
  EXPECT_DOUBLE_EQ(item->Y, -9);
  scene.Frame(3);
  EXPECT_DOUBLE_EQ(item->Y, -6);
  EXPECT_DOUBLE_EQ(item->X, 100);

  struct Case {
    double x, y;
    bool removed;
  } cases[] = {
      {100, 494, false}, {100, 495, true},  {-20, 100, false}, {-31.5, 100, false}, {-32, 100, true},
      {479, 100, false}, {479.5, 100, true}, {100, -17, false}, {100, -18, true},
  };
  // The item falls 1 pixel before the check, so Y 494 becomes 495 and stays while 495 becomes 496
  // and goes. At the top, -16 stays and -17 goes. X does not change, so those limits are tested as
  // written.
  for (const Case& c : cases) {
    scene.NewEngine();
    auto* p = new TMyPower(scene.Root());
    p->X = c.x;
    p->Y = c.y;
    scene.Frame();
    EXPECT_EQ(InTree(scene.Root(), p), !c.removed) << "from (" << c.x << ", " << c.y << ")";
  }
}

TEST_F(PlayerTest, PickingUpAnItemRaisesFirePowerUpToEight) {
  for (int before : {1, 7, 8}) {
    scene.NewEngine();
    TMySprite* ship = Ship(200, 300);
    ship->FShot = before;
    auto* item = new TMyPower(scene.Root());
    item->X = 195;
    item->Y = 305;
    scene.Sounds();
    scene.Frame();
    // At 8 the fire power stays as it is, but the item is still used up and its sound still plays.
    EXPECT_EQ(ship->FShot, std::min(before + 1, 8)) << "from " << before;
    EXPECT_EQ(CountOf(scene.Sounds(), "PowerUp"), 1);
    EXPECT_FALSE(InTree(scene.Root(), item));
    EXPECT_DOUBLE_EQ(ship->FLife, 10);
  }

  // A destroyed ship picks nothing up.
  scene.NewEngine();
  TMySprite* ship = Ship(200, 300);
  ship->DoHit(10);
  auto* item = new TMyPower(scene.Root());
  item->X = 195;
  item->Y = 305;
  // Drops the explosion's sound, so that only what the next frame plays is counted.
  scene.Sounds();
  scene.Frame();
  EXPECT_EQ(ship->FShot, 1);
  EXPECT_TRUE(InTree(scene.Root(), item));
  EXPECT_EQ(CountOf(scene.Sounds(), "PowerUp"), 0);
}

}  // namespace
