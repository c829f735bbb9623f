// The enemies: the command script, their fire and the twelve kinds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "SceneLookups.h"
#include "enemies/U_Ene.h"
#include "player/U_Player.h"
#include "testkit/HeadlessGame.h"

namespace {

// Steps enemies through a headless game frame by frame and compares their positions, lives, scores
// and sounds with values worked out by hand. The helpers hang sprites directly under the scene's
// root, and scene.Frame(n) then moves the whole tree with move count n, or 1 when none is given.
// Reading scene.Sounds() also empties the list, so tests read it before a frame to drop old
// entries and after it to see the new ones. Tests that loop over cases call NewEngine before each
// one, so that sprites of one case cannot collide with or be counted in the next.
class EnemyTest : public ::testing::Test {
 protected:
  void SetUp() override { scene.NewEngine(); }

  // Builds a plain enemy that runs the given script. It has no picture, so width and height must
  // be set here; the edge, centring and collision results in the tests depend on them. Life and
  // score value keep their defaults of 1 and 10.
  TEneSprite* Enemy(std::vector<std::string> script, double x, double y, int w = 32, int h = 32) {
    auto* e = new TEneSprite(scene.Root());
    e->FComList = std::move(script);
    e->Width = w;
    e->Height = h;
    e->X = x;
    e->Y = y;
    return e;
  }

  // The input device is attached as well as the picture, because a ship placed in the tree takes
  // part in each frame like the other sprites.
  TMySprite* Ship(double x, double y) {
    auto* ship = new TMySprite(scene.Root());
    ship->X = x;
    ship->Y = y;
    ship->SetImage(&scene.form->DXImageList1.Items[1]);
    ship->SetInput(&scene.form->DXInput1);
    return ship;
  }

  // Zero vertical speed keeps the shot where it was put, so a test can choose exactly which
  // sprites overlap during the frame.
  TMyBulletSprite* Shot(double x, double y) {
    auto* b = new TMyBulletSprite(scene.Root());
    b->SetImage(&scene.form->DXImageList1.Items[11]);
    b->X = x;
    b->Y = y;
    b->fmy = 0;
    return b;
  }

  // Returns the address of the collection's own item, so comparing it with a sprite's Image()
  // checks that it is the same entry and not just one that looks alike.
  TPictureCollectionItem* Picture(const char* name) { return &scene.form->DXImageList1.Items.Find(name); }

  // GoogleTest builds a new fixture for every test, so each test has its own game; NewEngine
  // serves the cases inside one test.
  THeadlessGame scene;
};

// ---- The base and its command script ----

TEST_F(EnemyTest, FreshEnemyDefaults) {
  auto* e = new TEneSprite(scene.Root());
  EXPECT_TRUE(e->FComList.empty());
  EXPECT_DOUBLE_EQ(e->FLife, 1.0);
  EXPECT_EQ(e->FCounter, 0);
  EXPECT_EQ(e->FTime, 0);
  EXPECT_DOUBLE_EQ(e->Fmx, 0.0);
  EXPECT_DOUBLE_EQ(e->Fmy, 10.0);
  EXPECT_EQ(e->FMain, 0);
  EXPECT_EQ(e->sc, 10);
  EXPECT_TRUE(e->Collisioned);
  EXPECT_FALSE(e->PixelCheck);
  EXPECT_EQ(e->AnimCount, 3);
  EXPECT_TRUE(e->AnimLooped);
  EXPECT_EQ(e->AnimStart, 0);
  EXPECT_DOUBLE_EQ(e->AnimSpeed, 0.2);
  EXPECT_EQ(e->Z(), 4000);
}

// The frame that runs the "time" line counts as the first of the wait. Frames 1 to 100 therefore
// each add 1 to Y, and frame 101 reads "move,5,0" and already moves by it, giving X 105.
TEST_F(EnemyTest, TimeLineHoldsTheScriptForThatManyFrames) {
  TEneSprite* e = Enemy({"move,0,1", "time,100", "move,5,0", "time,1000"}, 100, 0);
  scene.Frame();
  EXPECT_DOUBLE_EQ(e->Y, 1);
  for (int frame = 2; frame <= 100; ++frame) scene.Frame();
  EXPECT_DOUBLE_EQ(e->X, 100);
  EXPECT_DOUBLE_EQ(e->Y, 100);
  scene.Frame();  // the 100th frame after the one that ran "time,100"
  EXPECT_DOUBLE_EQ(e->X, 105);
  EXPECT_DOUBLE_EQ(e->Y, 100);
}

// The script is read on within one frame until a line really waits. X is 103 after a single frame
// only if the line under test let "move,3,0" run at once; had it waited, X would still be 100. A
// missing, unreadable, zero or negative time counts as no wait, and unknown, empty or comment
// lines are passed over.
TEST_F(EnemyTest, LinesThatDoNotWaitLetTheNextOneRunAtOnce) {
  for (const char* line : {"time,0", "time", "time,x", "time,-5", "bogus,3", "", "// comment", "Move,9,9"}) {
    scene.NewEngine();
    TEneSprite* e = Enemy({"move,0,0", line, "move,3,0", "time,1000"}, 100, 100);
    scene.Frame();
    EXPECT_DOUBLE_EQ(e->X, 103) << '"' << line << '"';
    EXPECT_DOUBLE_EQ(e->Y, 100) << '"' << line << '"';
  }
}

// The counter wraps as soon as the last line has run, to 2 for scripts of three or more lines and
// to 0 for shorter ones. With four lines, frame 1 stands still and frames 2 to 4 each add 1,
// ending at 103. With three lines only the last "time,1" repeats, so the speed of 2 set at the
// start carries on to 106.
TEST_F(EnemyTest, ScriptRepeatsFromItsThirdLineOrItsFirstWhenShort) {
  struct Case {
    std::vector<std::string> script;
    int frames;
    double wantX;
    int wantCounter;
  } cases[] = {
      // The entry "move,0,0" is not repeated, so the enemy keeps drifting.
      {{"move,0,0", "time,1", "move,1,0", "time,1"}, 4, 103, 2},
      {{"move,1,0", "time,1"}, 3, 103, 0},
      {{"move,2,0", "time,1", "time,1"}, 3, 106, 2},
  };
  for (const Case& c : cases) {
    scene.NewEngine();
    TEneSprite* e = Enemy(c.script, 100, 100);
    for (int i = 0; i < c.frames; ++i) scene.Frame();
    EXPECT_DOUBLE_EQ(e->X, c.wantX) << c.script.size() << " lines";
    EXPECT_EQ(e->FCounter, c.wantCounter) << c.script.size() << " lines";
  }
}

// An enemy is gone once X is at or below minus its width, X reaches 511, Y is at or below minus
// its height, or Y reaches 479. The test comes after the move: from Y 479 a step up to 478 saves
// it, while from 478 a step down removes it. The half-pixel cases show that the position is not
// rounded first, since -31.5 stays although -32 goes.
TEST_F(EnemyTest, LeavingThePlayfieldAfterTheMoveRemovesWithoutScore) {
  struct Case {
    double x, y;
    int h;
    const char* move;
    bool removed;
  } cases[] = {
      {-32, 100, 32, "move,0,0", true},
      {-31.5, 100, 32, "move,0,0", false},
      {-31, 100, 32, "move,-1,0", true},
      {510.5, 100, 32, "move,0,0", false},
      {511, 100, 32, "move,0,0", true},
      {100, -320, 320, "move,0,1", false},
      {100, -320, 320, "move,0,0", true},
      {100, 479, 32, "move,0,-1", false},
      {100, 478, 32, "move,0,1", true},
      {100, 478.5, 32, "move,0,0", false},
  };
  for (const Case& c : cases) {
    scene.NewEngine();
    Score = 0;
    TEneSprite* e = Enemy({c.move, "time,1000"}, c.x, c.y, 32, c.h);
    // Drops whatever was recorded before, so the check after the frame covers this frame alone.
    scene.Sounds();
    scene.Frame();
    EXPECT_EQ(InTree(scene.Root(), e), !c.removed) << "(" << c.x << ", " << c.y << ") " << c.move;
    EXPECT_EQ(Score, 0);
    EXPECT_TRUE(scene.Sounds().empty());
  }
}

// The move count multiplies the distance, while a wait still counts one per call. Three calls with
// 2 give Y 6 and use up "time,3"; the fourth call reads the next move and adds 2 to X.
TEST_F(EnemyTest, MoveCountScalesDistanceButNotWaits) {
  TEneSprite* e = Enemy({"move,0,1", "time,3", "move,1,0", "time,1000"}, 100, 0);
  for (int i = 0; i < 3; ++i) scene.Frame(2);
  EXPECT_DOUBLE_EQ(e->X, 100);
  EXPECT_DOUBLE_EQ(e->Y, 6);
  scene.Frame(2);
  EXPECT_DOUBLE_EQ(e->X, 102);
  EXPECT_DOUBLE_EQ(e->Y, 6);
}

// Both shots overlap the enemy, but the first one takes its only life and clears Collisioned, so
// the second finds nothing to hit. This is what keeps a wreck from scoring twice.
TEST_F(EnemyTest, DestroyedEnemyScoresOnceExplodesAndGoesOnThe30thMove) {
  TEneSprite* e = Enemy({"move,0,1", "time,1000"}, 100, 100);
  TMyBulletSprite* first = Shot(110, 110);
  TMyBulletSprite* second = Shot(112, 112);
  scene.Frame();
  EXPECT_NE(e->FMain, 0);
  EXPECT_FALSE(e->Collisioned);
  EXPECT_EQ(e->AnimStart, 3);
  EXPECT_EQ(e->AnimCount, 4);
  EXPECT_FALSE(e->AnimLooped);
  EXPECT_EQ(Score, 10);
  EXPECT_EQ(CountOf(scene.Sounds(), "爆発"), 1);
  // The second shot passes the wreck untouched.
  EXPECT_NE(first->Fmain, 0);
  EXPECT_EQ(second->Fmain, 0);
  EXPECT_DOUBLE_EQ(second->FLife, 1.0);

  // The enemy moved once, to 101, before it was hit in the first frame. That frame is not counted
  // among the wreck's moves: 29 more leave it in the tree and the 30th takes it out.
  for (int move = 1; move < 30; ++move) scene.Frame();
  ASSERT_TRUE(InTree(scene.Root(), e));
  EXPECT_DOUBLE_EQ(e->Y, 101);  // a wreck does not move
  scene.Frame();
  EXPECT_FALSE(InTree(scene.Root(), e));
  EXPECT_EQ(Score, 10);
  EXPECT_EQ(CountOf(scene.Sounds(), "爆発"), 0);
}

// With no lines to run there is nothing to wait on, so the enemy is removed in its first frame,
// and without any score because it was not shot down.
TEST_F(EnemyTest, EmptyScriptDiesAtItsFirstMove) {
  TEneSprite* e = Enemy({}, 100, 100);
  scene.Frame();
  EXPECT_FALSE(InTree(scene.Root(), e));
  EXPECT_EQ(Score, 0);
}

// A long script repeats from its third line, so a wait in the entry does not help: "time,100" at
// index 1 is ignored in the third and fourth cases. Only a positive time counts, which is why
// "time,0", "time,-3" and a bare "time" still give false. A two-line script repeats whole, so
// there its second line does count.
TEST_F(EnemyTest, ScriptRepeatsWithWaitLooksOnlyAtTheRepeatingPart) {
  struct Case {
    std::vector<std::string> script;
    bool want;
  } cases[] = {
      {{"move,0,6", "time,1000"}, true},
      {{"move,0,1", "time,100", "bullet,0,3", "time,1"}, true},
      {{"move,0,1", "time,100", "bullet,0,3"}, false},
      {{"move,0,1", "time,100", "time,0", "time,-3", "time"}, false},
      {{"move,0,1"}, false},
      {{}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(ScriptRepeatsWithWait(c.script), c.want) << c.script.size() << " lines";
}

// ---- Fire ----

TEST_F(EnemyTest, FireWordsMakeTheirBulletsCentredOnTheEnemy) {
  struct V {
    double mx, my;
  };
  // The expected speeds are listed in the order the bullets are created, as they are compared by
  // index. Arguments left out become 0 and 4, so "bullet,2" flies at (2, 4), while bullet1 flies
  // at (0, 4) even when given 7,7.
  struct Case {
    const char* line;
    std::vector<V> want;
  } cases[] = {
      {"bullet,0,3", {{0, 3}}},
      {"bullet", {{0, 4}}},
      {"bullet,2", {{2, 4}}},
      {"bullet,-3,-2", {{-3, -2}}},
      {"bullet1", {{0, 4}}},
      {"bullet1,7,7", {{0, 4}}},
      {"bullet3", {{-1, 4}, {0, 4}, {1, 4}}},
      {"bullet5,0,4", {{-4, 4}, {-1, 4}, {0, 4}, {1, 4}, {4, 4}}},
      {"bullet8", {{-4, 0}, {-4, 4}, {0, 4}, {4, 4}, {4, 0}, {4, -4}, {0, -4}, {-4, -4}}},
      {"bullet16,0,4",
       {{-4, 0}, {-4, 2}, {-4, 4}, {-2, 4}, {0, 4}, {2, 4}, {4, 4}, {4, 2},
        {4, 0}, {4, -2}, {4, -4}, {2, -4}, {0, -4}, {-2, -4}, {-4, -4}, {-4, -2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    scene.NewEngine();
    Enemy({"move,0,0", c.line, "time,1000"}, 100, 50);
    scene.Sounds();
    scene.Frame();
    EXPECT_TRUE(scene.Sounds().empty());
    const auto bullets = ChildrenOf<TEneBulletSprite>(scene.Root());
    // Stops this case on a wrong count, since the loop below indexes both lists together.
    ASSERT_EQ(bullets.size(), c.want.size());
    for (std::size_t i = 0; i < bullets.size(); ++i) {
      SCOPED_TRACE("bullet " + std::to_string(i));
      EXPECT_EQ(bullets[i]->Image(), Picture("敵弾"));
      EXPECT_EQ(bullets[i]->Width, 8);
      EXPECT_EQ(bullets[i]->Height, 8);
      // Centred on the enemy: 100 + (32 - 8) / 2 is 112 across, and 50 + 12 is 62 down. All
      // bullets of a volley start from this same point and differ only in speed.
      EXPECT_DOUBLE_EQ(bullets[i]->X, 112);
      EXPECT_DOUBLE_EQ(bullets[i]->Y, 62);
      EXPECT_DOUBLE_EQ(bullets[i]->fmx, c.want[i].mx);
      EXPECT_DOUBLE_EQ(bullets[i]->fmy, c.want[i].my);
      EXPECT_DOUBLE_EQ(bullets[i]->FLife, 1.0);
    }
  }
}

// A bullet made during a frame is not moved in that frame, so it is first seen exactly at its
// starting point. The next call moves it with count 2, adding 2 to X and 6 to Y.
TEST_F(EnemyTest, ShotsFirstMoveInTheFrameAfterTheyAreFired) {
  Enemy({"move,0,0", "bullet,1,3", "time,1000"}, 100, 50);
  scene.Frame();
  TEneBulletSprite* b = ChildrenOf<TEneBulletSprite>(scene.Root()).at(0);
  EXPECT_DOUBLE_EQ(b->X, 112);
  EXPECT_DOUBLE_EQ(b->Y, 62);
  scene.Frame(2);
  EXPECT_DOUBLE_EQ(b->X, 114);
  EXPECT_DOUBLE_EQ(b->Y, 68);
}

// The direction runs from the bullet's corner to the target and is scaled to a fixed speed, 8/3
// for lead and 6 for lead2, whatever numbers follow the word. Toward (212, 162) the offset is
// (100, 100), so each part is the speed times the square root of one half.
TEST_F(EnemyTest, AimedShotsHeadForTheShipsCentre) {
  const double s = std::sqrt(0.5);
  struct Case {
    const char* line;
    double playerX, playerY;
    double wantMx, wantMy;
  } cases[] = {
      // The bullet's top-left corner is at (112, 62).
      {"lead,0,4", 112, 300, 0, 8.0 / 3},
      {"lead,0,3", 300, 62, 8.0 / 3, 0},
      {"lead", 212, 162, 8.0 / 3 * s, 8.0 / 3 * s},
      {"lead2,0,4", 112, 300, 0, 6},
      {"lead2", 0, 62, -6, 0},
      {"lead2", 12, -38, -6 * s, -6 * s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " toward (" + std::to_string(c.playerX) + ", " + std::to_string(c.playerY) + ")");
    scene.NewEngine();
    // No ship is in the scene, so these globals alone supply the target, and they must be set
    // before the frame that fires.
    PlayerX = c.playerX;
    PlayerY = c.playerY;
    Enemy({"move,0,0", c.line, "time,1000"}, 100, 50);
    scene.Frame();
    const auto bullets = ChildrenOf<TEneBulletSprite>(scene.Root());
    ASSERT_EQ(bullets.size(), 1u);
    EXPECT_DOUBLE_EQ(bullets[0]->X, 112);
    EXPECT_DOUBLE_EQ(bullets[0]->Y, 62);
    EXPECT_NEAR(bullets[0]->fmx, c.wantMx, 1e-9);
    EXPECT_NEAR(bullets[0]->fmy, c.wantMy, 1e-9);
  }
}

// The beam starts centred, at 200 + (32 - 8) / 2, and one pixel above the enemy's lower edge: 40 +
// 64 - 1 is 103. Like a bullet it first moves in the following frame, by 8 to 111.
TEST_F(EnemyTest, Beam1FallsFromTheEnemysBottomEdge) {
  Enemy({"move,0,0", "beam1,0,8", "time,1000"}, 200, 40, 32, 64);
  scene.Frame();
  EXPECT_EQ(scene.Sounds(), std::vector<std::string>{"beam"});
  const auto beams = ChildrenOf<TEneBulletSprite>(scene.Root());
  ASSERT_EQ(beams.size(), 1u);
  TEneBulletSprite* b = beams[0];
  EXPECT_EQ(b->Image(), Picture("beam"));
  EXPECT_EQ(b->Width, 8);
  EXPECT_EQ(b->Height, 32);
  EXPECT_DOUBLE_EQ(b->X, 212);
  EXPECT_DOUBLE_EQ(b->Y, 103);
  EXPECT_DOUBLE_EQ(b->FLife, 2.0);
  scene.Frame();
  EXPECT_DOUBLE_EQ(b->X, 212);
  EXPECT_DOUBLE_EQ(b->Y, 111);
}

TEST_F(EnemyTest, Beam2PutsFiveBeamsAlongTheBottomEdge) {
  Enemy({"move,0,0", "beam2,0,8", "time,1000"}, 150, -100, 128, 320);
  scene.Frame();
  EXPECT_EQ(CountOf(scene.Sounds(), "beam"), 5);
  const auto beams = ChildrenOf<TEneBulletSprite>(scene.Root());
  ASSERT_EQ(beams.size(), 5u);
  // In order of creation: just outside the left edge (150 - 8), just outside the right edge (150 +
  // 128), then at 32, 64 and 96 pixels from the left.
  const double wantX[] = {142, 278, 182, 214, 246};
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE("beam " + std::to_string(i));
    EXPECT_DOUBLE_EQ(beams[i]->X, wantX[i]);
    // Here the beam's lower end lines up with the enemy's, so the beam starts over its body,
    // unlike the one from beam1.
    EXPECT_DOUBLE_EQ(beams[i]->Y + beams[i]->Height, -100 + 320);
    EXPECT_DOUBLE_EQ(beams[i]->fmx, 0);
    EXPECT_DOUBLE_EQ(beams[i]->fmy, 8);
    EXPECT_DOUBLE_EQ(beams[i]->FLife, 2.0);
  }
}

// Ship and shot each lose the life the other had before the hit. A ship of 10 drops to 9 while the
// shot goes from 1 to -9. A ship of 1.5 against a beam of 2 stops at 0 instead of going negative,
// and the beam flies on with 0.5.
TEST_F(EnemyTest, EnemyShotsHurtOnlyTheShip) {
  struct Case {
    double shipLife, shotLife;
    double wantShip, wantShot;
    bool shipDestroyed, shotExploded;
  } cases[] = {
      {10, 1, 9, -9, false, true},
      {1.5, 2, 0, 0.5, true, false},
      {1, 1, 0, 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("ship " + std::to_string(c.shipLife) + " vs shot " + std::to_string(c.shotLife));
    scene.NewEngine();
    TMySprite* ship = Ship(200, 300);
    ship->FLife = c.shipLife;
    auto* shot = new TEneBulletSprite(scene.Root());
    shot->SetImage(Picture(c.shotLife > 1 ? "beam" : "敵弾"));
    shot->FLife = c.shotLife;
    shot->X = 205;
    shot->Y = 290;
    shot->fmx = 0;
    shot->fmy = 8;
    scene.Frame();
    EXPECT_DOUBLE_EQ(ship->FLife, c.wantShip);
    EXPECT_DOUBLE_EQ(shot->FLife, c.wantShot);
    EXPECT_EQ(ship->Fmain != 0, c.shipDestroyed);
    EXPECT_EQ(shot->Fmain != 0, c.shotExploded);
    if (!c.shotExploded) {
      scene.Frame();
      // Two moves of 8 from 290: the surviving beam keeps its speed and can still collide.
      EXPECT_DOUBLE_EQ(shot->Y, 306);
      EXPECT_TRUE(shot->Collisioned);
    }
  }

  // Enemies, player shots and other enemy shots are left alone, and player
  // shots leave enemy shots alone too.
  scene.NewEngine();
  // Makes an enemy bullet that stands still. One is laid over the enemy, and two overlap each
  // other and the player's shot, so every pairing that must be ignored really touches.
  auto bullet = [&](double x, double y) {
    auto* b = new TEneBulletSprite(scene.Root());
    b->SetImage(Picture("敵弾"));
    b->X = x;
    b->Y = y;
    b->fmy = 0;
    return b;
  };
  TEneBulletSprite* nearEnemy = bullet(110, 110);
  TEneBulletSprite* a = bullet(300, 300);
  TEneBulletSprite* b = bullet(302, 302);
  TEneSprite* e = Enemy({"move,0,0", "time,1000"}, 100, 100);
  TMyBulletSprite* mine = Shot(301, 301);
  scene.Frame();
  for (TBulletSprite* s : std::vector<TBulletSprite*>{nearEnemy, a, b, mine}) {
    EXPECT_DOUBLE_EQ(s->FLife, 1.0);
    EXPECT_EQ(s->Fmain, 0);
  }
  EXPECT_DOUBLE_EQ(e->FLife, 1.0);
}

// ---- The twelve kinds ----

struct Kind {
  const char* name;
  // A constructor cannot be stored in a table, so each row wraps its own in a function that takes
  // the parent sprite.
  std::function<TEneSprite*(TSprite*)> make;
  const char* picture;
  int width, height;
  double life;
  int sc;
  // The exact length of the built-in script; adding or removing a script line means changing this
  // number too.
  std::size_t lines;
};

// Kinds that share a picture also share size, life and score here, and differ in their scripts.
const Kind Kinds[] = {
    {"TEne11", [](TSprite* p) -> TEneSprite* { return new TEne11(p); }, "敵１", 32, 32, 1, 10, 9},
    {"TEne12", [](TSprite* p) -> TEneSprite* { return new TEne12(p); }, "敵１", 32, 32, 1, 10, 11},
    {"TEne13", [](TSprite* p) -> TEneSprite* { return new TEne13(p); }, "敵１", 32, 32, 1, 10, 8},
    {"TEne21", [](TSprite* p) -> TEneSprite* { return new TEne21(p); }, "敵２", 32, 32, 3, 50, 9},
    {"TEne22", [](TSprite* p) -> TEneSprite* { return new TEne22(p); }, "敵２", 32, 32, 3, 50, 8},
    {"TEne23", [](TSprite* p) -> TEneSprite* { return new TEne23(p); }, "敵２", 32, 32, 3, 50, 8},
    {"TEne31", [](TSprite* p) -> TEneSprite* { return new TEne31(p); }, "敵３", 32, 32, 10, 100, 20},
    {"TEne41", [](TSprite* p) -> TEneSprite* { return new TEne41(p); }, "ミサイル", 21, 29, 1, 5, 2},
    {"TEne51", [](TSprite* p) -> TEneSprite* { return new TEne51(p); }, "敵４", 32, 64, 20, 150, 31},
    {"TEne52", [](TSprite* p) -> TEneSprite* { return new TEne52(p); }, "敵４", 32, 64, 20, 150, 31},
    {"TEneB1", [](TSprite* p) -> TEneSprite* { return new TEneB1(p); }, "ボス１", 96, 96, 200, 1000, 45},
    {"TEneB2", [](TSprite* p) -> TEneSprite* { return new TEneB2(p); }, "ボス２", 128, 320, 1000, 1000, 46},
};

TEST_F(EnemyTest, EachKindHasItsPictureLifeScoreAndScript) {
  for (const Kind& k : Kinds) {
    SCOPED_TRACE(k.name);
    scene.NewEngine();
    Score = 0;
    TEneSprite* e = k.make(scene.Root());
    EXPECT_STREQ(e->ClassName(), k.name);
    EXPECT_EQ(e->Image(), Picture(k.picture));
    EXPECT_EQ(e->Width, k.width);
    EXPECT_EQ(e->Height, k.height);
    EXPECT_DOUBLE_EQ(e->FLife, k.life);
    EXPECT_EQ(e->sc, k.sc);
    EXPECT_EQ(e->FMain, 0);
    EXPECT_EQ(e->Z(), 4000);
    // Must stop the test on a mismatch, because the lines below index the script directly.
    ASSERT_EQ(e->FComList.size(), k.lines);
    // Every script enters with a move and a wait, and its repeating part
    // waits somewhere, or the enemy's frame would never end.
    EXPECT_EQ(e->FComList[0].rfind("move,", 0), 0u);
    EXPECT_EQ(e->FComList[1].rfind("time,", 0), 0u);
    EXPECT_TRUE(ScriptRepeatsWithWait(e->FComList));

    // One hit worth the whole life is enough to destroy the enemy and pay its score at once,
    // without running a frame: a TEne21 with life 3 pays 50.
    e->DoHit(k.life);
    EXPECT_EQ(Score, k.sc);
  }
}

// Index 2 is where repeating starts, so the volley placed there opens each pass, and everything
// after it equals the first boss's repeating part. Changing that part in one script means changing
// it in the other.
TEST_F(EnemyTest, SecondBossRepeatsTheFirstBossesSquareAfterItsBeamVolley) {
  auto* b1 = new TEneB1(scene.Root());
  auto* b2 = new TEneB2(scene.Root());
  EXPECT_EQ(b2->FComList[1], "time,300");
  EXPECT_EQ(b2->FComList[2], "beam2,0,8");
  EXPECT_EQ(std::vector<std::string>(b2->FComList.begin() + 3, b2->FComList.end()),
            std::vector<std::string>(b1->FComList.begin() + 2, b1->FComList.end()));
}

// It descends 1 per frame from -16 to 84 in 100 frames, fires in frames 101 and 201, stands until
// frame 300, then climbs 1 per frame.
TEST_F(EnemyTest, Ene11StopsThenFiresTwiceAHundredFramesApart) {
  auto* e = new TEne11(scene.Root());
  e->X = 30;
  e->Y = -16;
  std::vector<int> fired;
  for (int frame = 1; frame <= 320; ++frame) {
    scene.Frame();
    if (frame == 100 || frame == 300) {
      EXPECT_DOUBLE_EQ(e->Y, 84) << "frame " << frame;
    }
    // A new bullet sits on the enemy's centre until its first move.
    for (TEneBulletSprite* b : ChildrenOf<TEneBulletSprite>(scene.Root())) {
      // The centre is (30 + 12, 84 + 12). A bullet is there only at the end of the frame that
      // fired it, so each shot is recorded once; whole-number positions make the exact comparison
      // dependable.
      if (b->X == 42 && b->Y == 96) {
        fired.push_back(frame);
        EXPECT_DOUBLE_EQ(b->fmy, 3);
      }
    }
  }
  EXPECT_EQ(fired, (std::vector<int>{101, 201}));
  EXPECT_DOUBLE_EQ(e->Y, 84 - 20);  // climbing since frame 301
}

// It falls 6 per frame: -20 + 83 * 6 is 478, still inside, and the 84th move goes past 479. The
// two-line script wraps to 0 each time, so the fall never changes.
TEST_F(EnemyTest, Ene41FallsUntilItLeaves) {
  auto* e = new TEne41(scene.Root());
  e->X = 100;
  e->Y = -20;
  scene.Frame();
  EXPECT_DOUBLE_EQ(e->Y, -14);
  for (int frame = 2; frame <= 83; ++frame) scene.Frame();
  ASSERT_TRUE(InTree(scene.Root(), e));
  EXPECT_DOUBLE_EQ(e->Y, 478);
  EXPECT_EQ(e->FCounter, 0);
  scene.Frame();
  EXPECT_FALSE(InTree(scene.Root(), e));
  EXPECT_EQ(Score, 0);
}

// After an entry of 100 frames the repeating part lasts 800, so frame 1000 finds the boss where
// frame 200 did. It goes down 1 per frame but covers the other three sides at half that, 100
// pixels in 200 frames.
TEST_F(EnemyTest, FirstBossFliesItsSquare) {
  auto* e = new TEneB1(scene.Root());
  e->X = 192;
  e->Y = -96;
  struct Stop {
    int frame;
    double x, y;
  } stops[] = {
      {100, 192, 4},    // entry
      {200, 192, 4},    // two rings, standing
      {300, 192, 104},  // down
      {500, 292, 104},  // right
      {700, 292, 4},    // up
      {900, 192, 4},    // left, with rings and aimed shots
      {1000, 192, 4},   // the square again
      {1100, 192, 104},
  };
  int frame = 0;
  // The frame count carries over from stop to stop, so the stops must be listed in rising order.
  for (const Stop& s : stops) {
    while (frame < s.frame) {
      scene.Frame();
      ++frame;
    }
    EXPECT_DOUBLE_EQ(e->X, s.x) << "frame " << s.frame;
    EXPECT_DOUBLE_EQ(e->Y, s.y) << "frame " << s.frame;
  }
  ASSERT_TRUE(InTree(scene.Root(), e));
}

// The entry takes 300 frames, so the first volley falls in frame 301 and the next one a full pass
// of 800 frames later. Sounds are read every frame to tie each volley to its frame.
TEST_F(EnemyTest, SecondBossOpensEveryPassWithFiveBeams) {
  auto* e = new TEneB2(scene.Root());
  e->X = 176;
  e->Y = -320;
  std::vector<int> volleys;
  for (int frame = 1; frame <= 1101; ++frame) {
    scene.Frame();
    const int beams = CountOf(scene.Sounds(), "beam");
    if (beams > 0) {
      volleys.push_back(frame);
      EXPECT_EQ(beams, 5) << "frame " << frame;
    }
  }
  EXPECT_EQ(volleys, (std::vector<int>{301, 1101}));
  ASSERT_TRUE(InTree(scene.Root(), e));
}

TEST_F(EnemyTest, SecondBossTakesAThousandShots) {
  auto* boss = new TEneB2(scene.Root());
  boss->X = 100;
  boss->Y = -100;
  // The remainders spread the shots over a 50 by 40 patch well inside the boss's 128 by 320 body,
  // so all of them hit in the same frame. Each takes 1 life, leaving 1 of the 1000 and no score
  // until the last shot.
  for (int i = 0; i < 999; ++i) Shot(150 + i % 50, 100 + i % 40);
  scene.Frame();
  EXPECT_DOUBLE_EQ(boss->FLife, 1.0);
  EXPECT_EQ(boss->FMain, 0);
  EXPECT_EQ(Score, 0);

  Shot(150, 100);
  scene.Frame();
  EXPECT_NE(boss->FMain, 0);
  EXPECT_EQ(Score, 1000);
}

}  // namespace
