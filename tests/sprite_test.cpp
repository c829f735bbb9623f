// The sprite tree and its engine: draw and move order, the animation step,
// the collision test, deferred removal, drawing onto the surface, and the
// engine's class-name lookups.
#include <gtest/gtest.h>

#include <cmath>

#include <cstring>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "sprites/U_Sprite.h"
#include "testkit/HeadlessGame.h"

namespace {

// A sprite that writes what happens to it into a shared log.
class TProbe : public TImageSprite {
 public:
  // A null log means that nothing is written. The class name can be chosen per probe, which lets
  // the lookup tests pose one as any class.
  TProbe(TSprite* parent, std::string name, std::vector<std::string>* log = nullptr,
         std::string className = "TProbe")
      : TImageSprite(parent), Name(std::move(name)), log(log), className(std::move(className)) {}
  // Writes to the log while the sprite is being freed, so the log must outlive the engine that
  // owns the sprite.
  ~TProbe() override {
    ++Destroyed;
    if (log) log->push_back("free " + Name);
  }
  const char* ClassName() const override { return className.c_str(); }

  // The base class's step runs first, then the entry is logged, then the hook is called. Sprites
  // made by the hook therefore log after the one that made them.
  void DoMove(int MoveCount) override {
    TImageSprite::DoMove(MoveCount);
    if (log) log->push_back("move " + Name);
    if (OnMove) OnMove();
  }
  // Hits holds the names in the order in which the engine reports them. The hook runs after that
  // and may set Done or kill either sprite.
  void DoCollision(TSprite* Sprite, bool& Done) override {
    auto* other = dynamic_cast<TProbe*>(Sprite);
    Hits.push_back(other ? other->Name : "?");
    if (OnHit) OnHit(Sprite, Done);
  }
  // Logged before the base class draws, so an entry means that the engine chose to draw this
  // sprite, even if it has no picture to show.
  void DrawSelf() override {
    if (log) log->push_back("draw " + Name);
    TImageSprite::DrawSelf();
  }

  // Shared by all probes, so SetUp sets it back to 0 before each test.
  static inline int Destroyed = 0;
  const std::string Name;
  std::vector<std::string> Hits;
  std::function<void()> OnMove;
  std::function<void(TSprite*, bool&)> OnHit;

 private:
  std::vector<std::string>* log;
  std::string className;
};

// Makes a probe with a position and size but no picture. The position is relative to the parent,
// and the parent owns the result, so callers don't delete it.
TProbe* Box(TSprite* parent, const std::string& name, double x, double y, int w, int h,
            std::vector<std::string>* log = nullptr) {
  auto* s = new TProbe(parent, name, log);
  s->X = x;
  s->Y = y;
  s->Width = w;
  s->Height = h;
  return s;
}

// The cast is unchecked, so the list may hold nothing but probes.
std::vector<std::string> Names(const std::vector<TSprite*>& list) {
  std::vector<std::string> out;
  for (TSprite* s : list) out.push_back(static_cast<TProbe*>(s)->Name);
  return out;
}

// Keeps the entries that start with the prefix and cuts it off: "move A1" with "move " gives "A1".
// Order is kept, so one log can be checked for moves, draws and frees separately.
std::vector<std::string> Only(const std::vector<std::string>& log, const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& e : log)
    if (e.rfind(prefix, 0) == 0) out.push_back(e.substr(prefix.size()));
  return out;
}

class SpriteEngineTest : public ::testing::Test {
 protected:
  void SetUp() override { TProbe::Destroyed = 0; }
  std::vector<std::string> log;  // outlives the sprites that write to it
  THeadlessGame scene;
  // Bound to the engine made here. Tests that call NewEngine again have to go through scene.Root()
  // from then on.
  TSpriteEngine& root = scene.NewEngine();
};

// ---------------------------------------------------------------------------
// Order

TEST_F(SpriteEngineTest, EqualZSiblingsAreDrawnNewestFirstAndSettingTheSameZKeepsThePlace) {
  auto* a = new TProbe(&root, "A");
  auto* b = new TProbe(&root, "B");
  auto* c = new TProbe(&root, "C");
  // Each call places its sprite before the siblings of equal Z, so the part of the list at 4000
  // grows from A to B A to C B A.
  for (auto* s : {a, b, c}) s->SetZ(4000);
  EXPECT_EQ(Names(root.DrawList()), (std::vector<std::string>{"C", "B", "A"}));
  // Z arranges the draw list alone; the child list stays in creation order.
  EXPECT_EQ(Names(root.ChildList()), (std::vector<std::string>{"A", "B", "C"}));

  a->SetZ(4000);  // its own value: stays on top
  EXPECT_EQ(Names(root.DrawList()), (std::vector<std::string>{"C", "B", "A"}));

  // The detour through 3999 makes the next call a real change of value, so A is placed again and
  // lands in front of C instead of returning to its old place at the end.
  a->SetZ(3999);
  EXPECT_EQ(Names(root.DrawList()), (std::vector<std::string>{"A", "C", "B"}));
  a->SetZ(4000);  // placed anew: before every sibling of Z 4000
  EXPECT_EQ(Names(root.DrawList()), (std::vector<std::string>{"A", "C", "B"}));

  auto* low = new TProbe(&root, "low");
  low->SetZ(10);
  auto* high = new TProbe(&root, "high");
  high->SetZ(5000);
  EXPECT_EQ(Names(root.DrawList()), (std::vector<std::string>{"low", "A", "C", "B", "high"}));
}

TEST_F(SpriteEngineTest, MoveIsDepthFirstInCreationOrderWhateverTheZ) {
  auto* a = new TProbe(&root, "A", &log);
  new TProbe(a, "A1", &log);
  new TProbe(a, "A2", &log);
  auto* b = new TProbe(&root, "B", &log);
  new TProbe(b, "B1", &log);
  // These values would draw B before A, the reverse of the move order expected below.
  a->SetZ(5000);
  b->SetZ(-5);

  scene.form->MyEngine->Move(1);
  EXPECT_EQ(Only(log, "move "), (std::vector<std::string>{"A", "A1", "A2", "B", "B1"}));

  log.clear();
  a->Moved = false;  // stops its whole subtree
  scene.form->MyEngine->Move(1);
  EXPECT_EQ(Only(log, "move "), (std::vector<std::string>{"B", "B1"}));
}

TEST_F(SpriteEngineTest, ASpriteCreatedDuringTheMovePassWaitsForTheNextFrameButIsDrawnAndHitAtOnce) {
  auto* a = Box(&root, "A", 300, 300, 10, 10, &log);
  auto* b = Box(&root, "B", 100, 100, 10, 10, &log);
  bool spawned = false;
  // A moves before B, so N already exists when B's hook tests for collisions in the same pass. A
  // stands far off at 300, which leaves N as the one sprite B can meet. The flag stops the second
  // frame from making another N.
  a->OnMove = [&] {
    if (!spawned) Box(&root, "N", 100, 100, 10, 10, &log);
    spawned = true;
  };
  b->OnMove = [&] { b->Collision(); };

  scene.Frame();
  EXPECT_EQ(Only(log, "move "), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(b->Hits, (std::vector<std::string>{"N"}));
  // The frame draws after it moves, so N is already in the draw list, and as the newest sprite of
  // equal Z it comes first.
  EXPECT_EQ(Only(log, "draw "), (std::vector<std::string>{"N", "B", "A"}));

  log.clear();
  scene.Frame();
  EXPECT_EQ(Only(log, "move "), (std::vector<std::string>{"A", "B", "N"}));
}

TEST_F(SpriteEngineTest, AChildCreatedInItsParentsOwnMoveIsMovedInTheSameFrame) {
  auto* a = new TProbe(&root, "A", &log);
  bool spawned = false;
  // A's children are walked after A's own DoMove, so a child added there is still reached. A
  // sprite added to the root while the root's children are being walked, as in the test above, is
  // not.
  a->OnMove = [&] {
    if (!spawned) new TProbe(a, "A1", &log);
    spawned = true;
  };
  scene.form->MyEngine->Move(1);
  EXPECT_EQ(Only(log, "move "), (std::vector<std::string>{"A", "A1"}));
}

// ---------------------------------------------------------------------------
// Animation

TEST_F(SpriteEngineTest, AGameSpriteTakesTwoAnimationStepsPerFrame) {
  auto* s = new TProbe(&root, "S");
  s->AnimLooped = true;
  s->AnimCount = 3;
  s->AnimPos = 2.8;
  s->AnimSpeed = 0.2;
  // Two steps of 0.2: 2.8 becomes 3.0, which wraps to 0.0, and then 0.2. A single step would have
  // ended on 0.0.
  scene.form->MyEngine->Move(1);
  EXPECT_NEAR(s->AnimPos, 0.2, 1e-12);
  EXPECT_EQ(Trunc(s->AnimPos), 0);
  EXPECT_DOUBLE_EQ(s->AnimSpeed, 0.2);

  // MoveCount scales the step.
  s->AnimPos = 0.0;
  // Two steps of 3 * 0.2 each give 1.2.
  scene.form->MyEngine->Move(3);
  EXPECT_NEAR(s->AnimPos, 1.2, 1e-12);
}

TEST_F(SpriteEngineTest, OneAnimationStepWrapsOrStops) {
  struct Case {
    const char* what;
    bool looped;
    int count;
    double pos, speed;
    int moveCount;
    double wantPos, wantSpeed;
  };
  // Looped: 2.8 + 0.5 = 3.3 wraps to 0.3, and 0.2 - 0.5 = -0.3 wraps to 2.7. Not looped, the end
  // is judged on the rounded position, with halves going to the even number: 3.0 + 0.6 = 3.6
  // rounds to 4, the count, so the sprite rests on 3 with its speed cleared.
  const Case cases[] = {
      {"looped wraps past the end", true, 3, 2.8, 0.5, 1, 0.3, 0.5},
      {"looped wraps below 0", true, 3, 0.2, -0.5, 1, 2.7, -0.5},
      {"looped, MoveCount scales the step", true, 4, 0.0, 1.5, 2, 3.0, 1.5},
      {"looped with no frames rests on 0", true, 0, 5.0, 1.5, 1, 0.0, 1.5},
      {"not looped, Round 3.4 is 3: nothing changes", false, 4, 3.4, 0.0, 1, 3.4, 0.0},
      {"not looped, Round 3.5 is 4: rests on the last frame", false, 4, 3.5, 0.0, 1, 3.0, 0.0},
      {"not looped, Round 2.5 is 2: nothing changes", false, 4, 2.5, 0.0, 1, 2.5, 0.0},
      {"not looped, running past the end stops", false, 4, 3.0, 0.6, 1, 3.0, 0.0},
      {"not looped, running below 0 stops on 0", false, 4, 0.5, -1.0, 1, 0.0, 0.0},
      {"not looped, still running", false, 4, 1.0, 0.25, 2, 1.5, 0.25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // On the stack, so the probe leaves the tree at the end of each round and the rows don't
    // affect one another.
    TProbe s(&root, "S");
    s.AnimLooped = c.looped;
    s.AnimCount = c.count;
    s.AnimPos = c.pos;
    s.AnimSpeed = c.speed;
    // Called directly for a single step; going through the engine's Move would take two.
    s.ReAnimate(c.moveCount);
    EXPECT_NEAR(s.AnimPos, c.wantPos, 1e-12);
    EXPECT_DOUBLE_EQ(s.AnimSpeed, c.wantSpeed);
  }
}

// The trace writes the position in full: a looped step must leave it to the
// last bit where the rule does, at the ends of the loop and its middle too.
TEST_F(SpriteEngineTest, ALoopedStepKeepsThePositionToTheLastBit) {
  const struct {
    int count;
    double pos, want;
  } cases[] = {
      {3, 0.0, 0.0},
      {3, -0.0, 0.0},  // the step of 0 adds +0
      {3, 1.5, 1.5},
      {3, 1.5000000000000002, 1.5000000000000002},
      {3, 2.9999999999999996, 2.9999999999999996},
      {3, 3.0, 0.0},
      {4, 2.0, 2.0},
      {7, 6.300000000000001, 6.300000000000001},
      {3, -0.1, 3.0 - 0.1},
      {3, 4.6, 4.6 - 3.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " frames at " << c.pos);
    TProbe s(&root, "S");
    s.AnimLooped = true;
    s.AnimCount = c.count;
    s.AnimPos = c.pos;
    s.AnimSpeed = 0.0;
    s.ReAnimate(1);
    EXPECT_EQ(s.AnimPos, c.want);
    EXPECT_EQ(std::signbit(s.AnimPos), std::signbit(c.want));
  }
}

// ---------------------------------------------------------------------------
// Position

TEST_F(SpriteEngineTest, BoundsRectRoundsTheWorldPositionHalfToEven) {
  struct Case {
    double x, y;
    int left, top;
  };
  // Halves go to the even neighbour: 10.5 gives 10, 11.5 gives 12, -0.5 gives 0 and -1.5 gives -2.
  // Right and bottom are the rounded corner plus the size, so a sprite doesn't change size as it
  // moves by fractions.
  for (const Case c : {Case{10.5, 11.5, 10, 12}, Case{11.5, 10.5, 12, 10}, Case{-0.5, -1.5, 0, -2},
                       Case{10.4, 10.6, 10, 11}}) {
    TProbe s(&root, "S");
    s.X = c.x;
    s.Y = c.y;
    s.Width = 32;
    s.Height = 16;
    EXPECT_EQ(s.BoundsRect(), (TRect{c.left, c.top, c.left + 32, c.top + 16})) << c.x << "," << c.y;
  }
  // The world position is rounded, not each level's own.
  auto* parent = Box(&root, "P", 0.3, 0.0, 0, 0);
  auto* child = Box(parent, "C", 0.3, 0.0, 4, 4);
  EXPECT_DOUBLE_EQ(child->WorldX(), 0.6);
  // 0.3 + 0.3 = 0.6 rounds to 1. Rounding parent and child separately would give 0 + 0.
  EXPECT_EQ(child->BoundsRect().Left, 1);
}

// ---------------------------------------------------------------------------
// Collision

TEST_F(SpriteEngineTest, RectanglesThatOnlyTouchDoNotHit) {
  auto* c = Box(&root, "C", 0, 0, 32, 32);
  Box(&root, "right", 32, 0, 32, 32);
  Box(&root, "below", 0, 32, 32, 32);
  Box(&root, "left", -32, 0, 32, 32);
  // Shares the single pixel (31, 31) with C. The three before it share just an edge with C, whose
  // right and bottom edges lie at 32.
  Box(&root, "overlaps", 31, 31, 32, 32);
  EXPECT_EQ(c->Collision(), 1);
  EXPECT_EQ(c->Hits, (std::vector<std::string>{"overlaps"}));
}

TEST_F(SpriteEngineTest, AnEmptySpriteAtTheOriginIsHitByCallersWithThePointStrictlyInside) {
  struct Case {
    double x, y;
    int w, h;
    bool hit;
  };
  // A caller at -5 with size 10 spans -5 to 5 and has the point (0, 0) inside on both axes. One at
  // 0 or at -10 has it on an edge, and one axis on an edge is enough to miss.
  const Case cases[] = {
      {-5, -5, 10, 10, true}, {-1, -1, 2, 2, true},     {0, 0, 10, 10, false},
      {-10, -5, 10, 10, false}, {-5, -10, 10, 10, false}, {-10, -10, 10, 10, false},
  };
  for (const Case& c : cases) {
    // A new engine for each row, so the caller of an earlier row isn't there to be hit.
    scene.NewEngine();
    Box(scene.Root(), "origin", 0, 0, 0, 0);
    auto* caller = Box(scene.Root(), "caller", c.x, c.y, c.w, c.h);
    EXPECT_EQ(caller->Collision(), c.hit ? 1 : 0) << c.x << "," << c.y << " " << c.w << "x" << c.h;
    EXPECT_EQ(caller->Hits, c.hit ? std::vector<std::string>{"origin"} : std::vector<std::string>{});
  }
}

TEST_F(SpriteEngineTest, CollisionVisitsTheTreeDepthFirstAndSkipsSubtreesThatDoNotCollide) {
  auto* c = Box(&root, "C", 0, 0, 50, 50);
  // Misses C itself, but a parent's miss doesn't prune its subtree: the child's world position is
  // 400 - 400 = 0 on both axes.
  auto* far = Box(&root, "far", 400, 400, 10, 10);
  Box(far, "far.near", -400, -400, 10, 10);  // its world position overlaps C
  auto* off = Box(&root, "off", 0, 0, 10, 10);
  off->Collisioned = false;
  Box(off, "off.child", 0, 0, 10, 10);
  Box(&root, "last", 20, 20, 10, 10);
  // The result is the number of hits. C is part of the tree being walked but doesn't meet itself.
  EXPECT_EQ(c->Collision(), 2);
  EXPECT_EQ(c->Hits, (std::vector<std::string>{"far.near", "last"}));
}

TEST_F(SpriteEngineTest, DoneOnlyPrunesTheDescentIntoChildren) {
  auto* c = Box(&root, "C", 0, 0, 50, 50);
  auto* p = Box(&root, "P", 0, 0, 10, 10);
  Box(p, "P.child", 0, 0, 10, 10);
  auto* q = Box(&root, "Q", 10, 10, 10, 10);
  Box(q, "Q.child", 0, 0, 10, 10);
  // Set on P, Done keeps the walk out of P.child, yet the walk goes on to Q. Both children overlap
  // C, so Done is the sole reason they are missing.
  c->OnHit = [](TSprite*, bool& Done) { Done = true; };
  EXPECT_EQ(c->Collision(), 2);
  EXPECT_EQ(c->Hits, (std::vector<std::string>{"P", "Q"}));
}

TEST_F(SpriteEngineTest, ACallerThatDiesOnItsFirstHitStillMeetsTheOtherRootChildren) {
  const std::vector<std::pair<const char*, std::function<void(TProbe*)>>> deaths = {
      {"Dead", [](TProbe* s) { s->Dead(); }},
      {"Collisioned cleared", [](TProbe* s) { s->Collisioned = false; }},
  };
  for (const auto& [what, die] : deaths) {
    SCOPED_TRACE(what);
    scene.NewEngine();
    TSprite* r = scene.Root();
    auto* c = Box(r, "C", 0, 0, 50, 50);
    auto* first = Box(r, "first", 0, 0, 10, 10);
    Box(first, "first.child", 0, 0, 10, 10);
    Box(r, "second", 10, 10, 10, 10);
    // The hook gets its own copy of the function. It may kill c in the middle of the walk because
    // Dead doesn't free the sprite; c stays valid for the checks below.
    c->OnHit = [c, die = die](TSprite*, bool&) { die(c); };
    // Once the caller is out of play the walk no longer goes down into first.child, but it still
    // finishes the root's own children.
    EXPECT_EQ(c->Collision(), 2);
    EXPECT_EQ(c->Hits, (std::vector<std::string>{"first", "second"}));
    // Dead or not colliding, it starts no further test.
    EXPECT_EQ(c->Collision(), 0);
    EXPECT_EQ(c->Hits.size(), 2u);
  }
}

TEST_F(SpriteEngineTest, AKilledCandidateIsStillHitUntilTheEngineFreesIt) {
  auto* c = Box(&root, "C", 0, 0, 50, 50);
  auto* victim = Box(&root, "victim", 0, 0, 10, 10);
  victim->Dead();
  EXPECT_EQ(c->Collision(), 1);
  // This call frees what the sprites' own Dead merely marked; after it the victim pointer must not
  // be used.
  scene.form->MyEngine->Dead();
  EXPECT_EQ(c->Collision(), 0);
  EXPECT_EQ(c->Hits, (std::vector<std::string>{"victim"}));
}

TEST_F(SpriteEngineTest, ACallerWithoutEngineDoesNothing) {
  TProbe loose(nullptr, "loose");
  // Sized to overlap the other sprite at the origin, so the lack of a hit comes from the missing
  // engine and not from the positions.
  loose.Width = loose.Height = 10;
  Box(&root, "other", 0, 0, 10, 10);
  EXPECT_EQ(loose.Engine, nullptr);
  EXPECT_EQ(loose.Collision(), 0);
  EXPECT_TRUE(loose.Hits.empty());
}

// ---------------------------------------------------------------------------
// Removal

// A caller that acts only on the kinds it targets, as the game's classes
// do. Its hits may end the descent, kill it, or make new sprites, some of
// them under sprites that are already there.
class TKindProbe : public TImageSprite {
 public:
  TKindProbe(TSprite* parent, int id, unsigned kind, std::vector<std::string>* log)
      : TImageSprite(parent), Id(id), log(log) {
    SetCollisionKind(kind);
  }
  void DoCollision(TSprite* Sprite, bool& Done) override {
    // Unchecked, so a tree with this probe in it must hold no other kind of sprite that it can
    // hit.
    auto* other = static_cast<TKindProbe*>(Sprite);
    // Hits on other kinds leave no log entry and change nothing. Without this line a walk that
    // skips those sprites would not be comparable with one that visits them.
    if (!(other->CollisionKind() & Targets)) return;
    log->push_back(std::to_string(Id) + " hits " + std::to_string(other->Id));
    // The reaction depends on the two ids alone, so both runs react alike to the same hit. Sprite
    // 2 hitting sprite 5 gives (14 + 5) % 9 = 1, and the caller dies.
    switch ((Id * 7 + other->Id) % 9) {
      case 0: Done = true; break;
      case 1: Dead(); break;
      case 2: Collisioned = false; break;
      case 3: Spawn(Engine, other->CollisionKind()); break;         // a new child of the root
      case 4: Spawn(other->Parent, other->CollisionKind()); break;  // beside the one hit
      // Count is at least 1 here, since a sprite in the tree has just been hit, so the remainder
      // is a valid index.
      case 5: Spawn(Engine->Items(Id % Engine->Count()), 1u << (Id % 3)); break;  // anywhere
      default: break;
    }
  }
  // The newcomer can be hit by later callers, but its own Targets stay 0, so it reacts to nothing.
  // Its id, 1000 more than its maker's, tells it apart in the log.
  void Spawn(TSprite* parent, unsigned kind) {
    auto* s = new TKindProbe(parent, 1000 + Id, kind, log);
    s->Width = s->Height = 40;
  }

  const int Id;
  unsigned Targets = 0;

 private:
  std::vector<std::string>* log;
};

// Narrowing a caller's targets must not change a single hit that its
// DoCollision acts on, nor their order: worlds built alike, one tested with
// narrowed targets and one walking the whole tree, log the same hits.
TEST_F(SpriteEngineTest, NarrowedTargetsMeetTheSameSpritesInTheSameOrder) {
  constexpr unsigned kinds = 3;
  // Builds a world from the seed, plays three rounds and returns the log of hits. Both variants
  // must draw the same random numbers in the same order, or they would be comparing different
  // worlds.
  auto run = [](std::uint32_t seed, bool narrowed) {
    // Declared before the engine, so it is destroyed after the sprites that hold a pointer to it.
    std::vector<std::string> hits;
    TSpriteEngine top;
    std::mt19937 rng(seed);
    std::vector<TKindProbe*> all;
    for (int id = 0; id < 60; ++id) {
      // Mostly children of the root; some nested up to three deep.
      TSprite* parent = all.empty() || rng() % 3 ? static_cast<TSprite*>(&top) : all[rng() % all.size()];
      // The kind is a mask from 0 to 7. A sprite of kind 0 matches no target at all, which is a
      // case worth having in the mix.
      auto* s = new TKindProbe(parent, id, rng() % (1u << kinds), &hits);
      // Root children are spread over 0 to 99, nested ones within -20 to 19 of their parent. The
      // cast matters: the random numbers are unsigned, and subtracting 20 from a small one would
      // wrap round.
      s->X = parent == &top ? rng() % 100 : static_cast<int>(rng() % 40) - 20;
      s->Y = parent == &top ? rng() % 100 : static_cast<int>(rng() % 40) - 20;
      s->Width = 1 + rng() % 30;
      s->Height = 1 + rng() % 30;
      s->Collisioned = rng() % 6 != 0;
      // From 1 to 7, never 0, so each of these callers has at least one kind to act on.
      s->Targets = 1 + rng() % ((1u << kinds) - 1);
      // The one difference between the two runs. It takes no random number, so the sequence stays
      // in step.
      if (narrowed) s->CollisionTargets = s->Targets;
      if (rng() % 10 == 0) s->Dead();
      all.push_back(s);
    }
    for (int round = 0; round < 3; ++round) {
      // Goes over every sprite built at the start, including those killed earlier in the round;
      // their pointers hold until the engine's Dead below.
      for (TKindProbe* s : all) s->Collision();
      // Free the dead between rounds, and with them their subtrees.
      std::erase_if(all, [](const TSprite* s) {
        // Climbs through the parents, because a live sprite is freed too when one of its ancestors
        // is.
        for (; s; s = s->Parent)
          if (s->Deaded) return true;
        return false;
      });
      // Has to follow the filter above, which reads Parent and Deaded from sprites that are gone
      // after this call.
      top.Dead();
    }
    return hits;
  };
  for (std::uint32_t seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE(seed);
    const auto whole = run(seed, false);
    // Compares content and order together. The first seed that differs ends the test, and the
    // trace names it.
    ASSERT_EQ(run(seed, true), whole);
  }
}

TEST_F(SpriteEngineTest, DeadIsRecordedOnceAndTheEngineFreesLastKilledFirst) {
  auto* a = new TProbe(&root, "A", &log);
  auto* b = new TProbe(&root, "B", &log);
  auto* c = new TProbe(&root, "C", &log);
  a->Dead();
  c->Dead();
  b->Dead();
  // A second kill adds no entry and doesn't move A to the end: the list stays at 3, and A, killed
  // first, is still freed last.
  a->Dead();
  EXPECT_EQ(root.DeadList().size(), 3u);
  EXPECT_EQ(root.Count(), 3);  // still in the tree until the engine frees them
  EXPECT_TRUE(a->Deaded);

  scene.form->MyEngine->Dead();
  EXPECT_EQ(Only(log, "free "), (std::vector<std::string>{"B", "C", "A"}));
  EXPECT_EQ(root.Count(), 0);
  EXPECT_TRUE(root.DeadList().empty());
  EXPECT_TRUE(root.DrawList().empty());
}

TEST_F(SpriteEngineTest, AKilledChildLeavesTheDeadListWithItsParent) {
  auto* p = new TProbe(&root, "P", &log);
  auto* k = new TProbe(p, "K", &log);
  auto* survivor = new TProbe(&root, "S", &log);
  // Killed before its parent, so K is still waiting in the dead list when P is freed. It has to
  // drop out of that list then, or it would be freed a second time.
  k->Dead();
  p->Dead();
  scene.form->MyEngine->Dead();
  // P was killed last and goes first, taking K with it.
  EXPECT_EQ(Only(log, "free "), (std::vector<std::string>{"P", "K"}));
  // One each for P and K; a second free of K would count 3.
  EXPECT_EQ(TProbe::Destroyed, 2);
  EXPECT_EQ(Names(root.ChildList()), (std::vector<std::string>{"S"}));
  (void)survivor;
}

TEST_F(SpriteEngineTest, FreeingTheEngineFreesEverySpriteOnceDeadOrAlive) {
  auto* p = new TProbe(&root, "P");
  auto* k = new TProbe(p, "K");
  new TProbe(k, "KK");
  auto* q = new TProbe(&root, "Q");
  new TProbe(&root, "R");
  k->Dead();
  q->Dead();
  p->Dead();
  // Destroys the engine with three kills still pending. KK and R were never killed, KK goes with
  // its parent, and the count of 5 has each sprite in it once. The root reference is dead from
  // here on.
  scene.form->MyEngine.reset();
  EXPECT_EQ(TProbe::Destroyed, 5);
}

TEST_F(SpriteEngineTest, DeadOnASpriteWithoutEngineDoesNothing) {
  TProbe loose(nullptr, "loose");
  loose.Dead();
  // There is no engine to do the freeing later, so the sprite isn't even marked.
  EXPECT_FALSE(loose.Deaded);
}

// ---------------------------------------------------------------------------
// Drawing

TEST_F(SpriteEngineTest, DrawingSkipsSpritesOffTheSurfaceAndHiddenSubtrees) {
  auto* on = Box(&root, "on", 100, 0, 32, 32, &log);
  Box(&root, "offLeft", -32, 0, 32, 32, &log);
  // Spans x from -31 to 1, so one column is on the surface. The sprite before it ends exactly at 0
  // and has none.
  Box(&root, "edge", -31, 0, 32, 32, &log);
  Box(&root, "offRight", 650, 0, 32, 32, &log);
  auto* offParent = Box(&root, "offParent", -100, 0, 32, 32, &log);
  // Lands at world x -100 + 200 = 100. Being off the surface affects the parent alone, whereas
  // Visible = false below takes the whole subtree out.
  Box(offParent, "inside", 200, 0, 32, 32, &log);  // drawn though its parent is not
  auto* hidden = Box(&root, "hidden", 10, 10, 32, 32, &log);
  Box(hidden, "underHidden", 0, 0, 32, 32, &log);
  hidden->Visible = false;
  Box(on, "child", 0, 0, 32, 32, &log);

  scene.form->MyEngine->Draw();
  // Root children newest first (all Z 0); a parent before its children.
  EXPECT_EQ(Only(log, "draw "), (std::vector<std::string>{"inside", "edge", "on", "child"}));

  log.clear();
  root.Visible = false;
  scene.form->MyEngine->Draw();
  EXPECT_TRUE(Only(log, "draw ").empty());

  root.Visible = true;
  // The root is visible again, so the display's state is now the one thing that prevents drawing.
  scene.display.Initialized = false;
  scene.form->MyEngine->Draw();
  EXPECT_TRUE(Only(log, "draw ").empty());
}

// Pixel checks with real pictures: what a sprite shows is its pattern,
// clipped to the surface, with the item's transparent colour left out.
class SpriteDrawTest : public SpriteEngineTest {
 protected:
  // A pixel that still has this colour counts as untouched in the checks below, so a picture pixel
  // of exactly this colour would be taken for an unpainted one.
  static constexpr TColor Backdrop = RGBColor(0x12, 0x34, 0x56);

  TPictureCollectionItem& Item(const char* name) { return scene.form->DXImageList1.Items.Find(name); }
  TDirectDrawSurface& Surface() { return scene.display.Surface(); }

  // SetImage also gives the sprite the item's width and height. The root owns the result.
  TImageSprite* Show(TPictureCollectionItem& item, double x, double y) {
    auto* s = new TProbe(&root, "S");
    s->SetImage(&item);
    s->X = x;
    s->Y = y;
    return s;
  }

  // Refills the surface first, so pixels left by an earlier draw can't pass for the current one.
  void Draw() {
    Surface().Fill(Backdrop);
    scene.form->MyEngine->Draw();
  }

  // The colour pattern k puts at its own pixel (px, py), given what was below.
  static TColor Expected(const TPictureCollectionItem& item, int k, int px, int py, TColor below) {
    const TRect r = item.PatternRect(k);
    const TColor c = item.Picture().Pixel(r.Left + px, r.Top + py);
    // A keyed pixel yields what lies below, so calls can be nested to work out a stack of sprites.
    return item.Transparent && c == item.TransparentColor ? below : c;
  }

  // Compares the surface with pattern k placed at (x, y), over the pattern's
  // area and a margin of two pixels around it; returns the number of pixels
  // that the pattern covers with its own colour.
  int CheckPattern(const TPictureCollectionItem& item, int k, int x, int y) {
    // The result is -1 after a mismatch, so callers compare it with 0: at least 0 means that the
    // area matches, more than 0 that something was also painted.
    int painted = 0;
    for (int sy = y - 2; sy < y + item.Height() + 2; ++sy)
      for (int sx = x - 2; sx < x + item.Width() + 2; ++sx) {
        // Positions may lie partly off the surface. What is outside can't be read and isn't
        // counted.
        if (sx < 0 || sy < 0 || sx >= SurfaceWidth || sy >= SurfaceHeight) continue;
        const bool inside = sx >= x && sx < x + item.Width() && sy >= y && sy < y + item.Height();
        const TColor want = inside ? Expected(item, k, sx - x, sy - y, Backdrop) : Backdrop;
        if (Surface().Pixel(sx, sy) != want) {
          ADD_FAILURE() << "pixel (" << sx << "," << sy << ") is " << std::hex << Surface().Pixel(sx, sy)
                        << ", expected " << want;
          return -1;
        }
        if (inside && want != Backdrop) ++painted;
      }
    return painted;
  }
};

TEST_F(SpriteDrawTest, ASpriteShowsItsPatternWithoutTheTransparentColour) {
  for (const char* name : {"敵１", "弾"}) {  // keyed on black and on white
    SCOPED_TRACE(name);
    scene.NewEngine();
    auto& item = Item(name);
    // Pattern 2 is drawn below, which takes at least three patterns.
    ASSERT_GE(item.PatternCount(), 3);
    // The picture has both keyed and drawn pixels, so the check means something.
    int keyed = 0;
    for (int py = 0; py < item.Height(); ++py)
      for (int px = 0; px < item.Width(); ++px)
        keyed += Expected(item, 2, px, py, Backdrop) == Backdrop;
    ASSERT_GT(keyed, 0);
    ASSERT_LT(keyed, item.Width() * item.Height());

    auto* s = new TProbe(scene.Root(), "S");
    s->SetImage(&item);
    EXPECT_EQ(s->Width, item.Width());
    EXPECT_EQ(s->Height, item.Height());
    s->X = 100.5;  // Round: 100
    s->Y = 41.5;   // Round: 42
    s->AnimStart = 1;
    s->AnimPos = 1.9;  // pattern Trunc(1.9) + 1 = 2
    Draw();
    EXPECT_GT(CheckPattern(item, 2, 100, 42), 0);
  }
}

TEST_F(SpriteDrawTest, PartlyOutsideSpritesAreClippedAndWhollyOutsideOnesLeaveNoTrace) {
  auto& item = Item("敵１");
  ASSERT_EQ(item.Width(), 32);
  ASSERT_EQ(item.Height(), 32);
  // The rightmost column of pattern 0 that paints something.
  int column = -1, columnPainted = 0;
  // Searches from the right and stops after the first column that paints anything. Columns further
  // right are then known to be blank.
  for (int px = 31; px >= 0 && column < 0; --px)
    for (int py = 0; py < 32; ++py)
      if (Expected(item, 0, px, py, Backdrop) != Backdrop) {
        column = px;
        ++columnPainted;
      }
  ASSERT_GE(column, 0);
  columnPainted = 0;
  for (int py = 0; py < 32; ++py) columnPainted += Expected(item, 0, column, py, Backdrop) != Backdrop;

  Show(item, -31, 0);        // (-31, 0, 1, 32): only its last column is on the surface
  // At x = -column the chosen column falls on surface x 0 and the blank ones to its right, so the
  // number of painted pixels must equal columnPainted.
  Show(item, -column, 100);  // only that painted column is on the surface
  Show(item, -32, 200);      // (-32, 200, 0, 232): nothing
  Show(item, 100, -32);      // above the surface: nothing
  Show(item, 640, 470);      // the bottom-right corner: its top-left part
  Draw();
  // At least 0 rather than more: the last column may be entirely transparent, and then nothing is
  // painted though the drawing is right.
  EXPECT_GE(CheckPattern(item, 0, -31, 0), 0);
  EXPECT_EQ(CheckPattern(item, 0, -column, 100), columnPainted);
  for (int y = 200; y < 232; ++y) EXPECT_EQ(Surface().Pixel(0, y), Backdrop);
  EXPECT_GE(CheckPattern(item, 0, 640, 470), 0);
}

TEST_F(SpriteDrawTest, APatternOutsideThePictureOrNoPictureDrawsNothing) {
  auto& item = Item("敵１");
  auto* past = Show(item, 100, 100);
  // Pattern numbers start at 0, so the count itself is the first one past the end.
  past->AnimPos = item.PatternCount();
  auto* before = Show(item, 200, 100);
  // With AnimPos at 0 this asks for pattern -1, just before the first.
  before->AnimStart = -1;
  auto* none = Show(item, 300, 100);
  none->SetImage(nullptr);
  EXPECT_EQ(none->Width, 0);
  EXPECT_EQ(none->Height, 0);
  // Dropping the picture set the size to 0. With a size given back, the missing picture is what
  // has to stop the drawing, not an empty rectangle.
  none->Width = none->Height = 32;
  Draw();
  for (int y = 95; y < 140; ++y)
    for (int x = 95; x < 340; ++x) ASSERT_EQ(Surface().Pixel(x, y), Backdrop) << x << "," << y;
  // Drawing without a picture leaves a size set by hand as it was.
  EXPECT_EQ(none->Width, 32);
}

TEST_F(SpriteDrawTest, AGreaterZIsDrawnOnTop) {
  auto& item = Item("敵１");
  auto* under = Show(item, 100, 100);
  auto* over = Show(item, 100, 100);  // newer: under the older one while both have Z 0
  over->AnimPos = 1;
  over->SetZ(20);
  under->SetZ(10);
  Draw();
  int decided = 0;  // pixels where both patterns paint, in different colours
  for (int py = 0; py < item.Height(); ++py)
    for (int px = 0; px < item.Width(); ++px) {
      const TColor below = Expected(item, 0, px, py, Backdrop);
      // Pattern 1 is laid over the result of pattern 0, so the lower sprite shows through the
      // upper one's transparent pixels.
      const TColor top = Expected(item, 1, px, py, below);
      // Counts pixels where both patterns paint and the colours differ. Elsewhere either draw
      // order gives the same result, so without at least one such pixel the test would prove
      // nothing.
      decided += below != Backdrop && top != below && Expected(item, 1, px, py, Backdrop) != Backdrop;
      ASSERT_EQ(Surface().Pixel(100 + px, 100 + py), top) << px << "," << py;
    }
  EXPECT_GT(decided, 0);
}

// ---------------------------------------------------------------------------
// Lookups

TEST_F(SpriteEngineTest, FindSearchesOnlyTheRootsDirectChildrenByExactName) {
  auto* holder = new TProbe(&root, "holder", nullptr, "TEne11");
  auto* inner = new TProbe(holder, "inner", nullptr, "TEneB1");
  TMySpriteEngine& engine = *scene.form->MyEngine;
  EXPECT_TRUE(engine.find("TEne11"));
  // Inner is a grandchild of the root, so its class isn't found until a direct child has that
  // name.
  EXPECT_FALSE(engine.find("TEneB1"));

  auto* boss = new TProbe(&root, "boss", nullptr, "TEneB1");
  EXPECT_TRUE(engine.find("TEneB1"));
  // Case must match, and the next line shows that the start of a name isn't enough.
  EXPECT_FALSE(engine.find("teneb1"));
  EXPECT_FALSE(engine.find("TEneB"));

  boss->Dead();
  EXPECT_TRUE(engine.find("TEneB1"));  // until the engine frees it
  engine.Dead();
  EXPECT_FALSE(engine.find("TEneB1"));
  (void)inner;
}

TEST_F(SpriteEngineTest, TheClassListKnowsTheShipAndItsShotInThatOrder) {
  std::vector<std::string> names;
  for (TMySpriteClass c : SpriteClassList().Items()) names.push_back(c->Name);
  EXPECT_EQ(names, (std::vector<std::string>{"TMySprite", "TMyBulletSprite"}));

  TMySpriteEngine& engine = *scene.form->MyEngine;
  TMySpriteClass ship = engine.GetClass("TMySprite");
  ASSERT_NE(ship, nullptr);
  EXPECT_STREQ(ship->Name, "TMySprite");
  EXPECT_EQ(engine.GetClass("tmysprite"), nullptr);
  // A name that find may meet on a living sprite is still unknown here: this lookup goes by the
  // registered classes, not by the tree.
  EXPECT_EQ(engine.GetClass("TEneB1"), nullptr);

  // The new sprite belongs to the root it is given, so nothing is deleted here.
  TImageSprite* made = ship->Create(&root);
  EXPECT_STREQ(made->ClassName(), "TMySprite");
  EXPECT_EQ(made->Parent, &root);
}

TEST_F(SpriteEngineTest, RegisteringAClassAgainMovesItToTheEnd) {
  TSpriteClassList& list = SpriteClassList();
  // The list is shared by the whole process, so its content is kept here and must be restored
  // before the test ends, or the test above could fail when run later.
  const std::vector<TMySpriteClass> saved = list.Items();
  ASSERT_EQ(saved.size(), 2u);
  // The list stores the address of this local, so it has to be unregistered before the function
  // returns.
  const TMySpriteClassInfo extra{"TExtra", [](TSprite* p) -> TImageSprite* { return new TProbe(p, "x"); }};

  list.RegisterSpriteClass(&extra);
  list.RegisterSpriteClass(saved[0]);
  // From S0 S1, adding the extra gives S0 S1 E. Registering S0 again takes it from the front and
  // puts it last: S1 E S0.
  EXPECT_EQ(list.Items(), (std::vector<TMySpriteClass>{saved[1], &extra, saved[0]}));
  EXPECT_EQ(scene.form->MyEngine->GetClass("TExtra"), &extra);

  list.UnregisterSpriteClass(&extra);
  list.UnregisterSpriteClass(&extra);  // not there: nothing happens
  // With the extra gone the list is S1 S0; moving S1 to the end brings back the saved order.
  list.RegisterSpriteClass(saved[1]);
  EXPECT_EQ(list.Items(), saved);
  EXPECT_EQ(scene.form->MyEngine->GetClass("TExtra"), nullptr);
}

TEST_F(SpriteEngineTest, ItemsOutsideTheChildListFail) {
  try {
    // Caught by hand because the message is checked too: it ends with the index that was asked
    // for.
    root.Items(5);
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Index of the list exceeds the range. (5)");
  }
  auto* a = new TProbe(&root, "A");
  EXPECT_EQ(root.Items(0), a);
  // With one child, index 1 is the first past the end, and a negative index must fail the same
  // way.
  EXPECT_THROW(root.Items(1), std::out_of_range);
  EXPECT_THROW(root.Items(-1), std::out_of_range);
}

}  // namespace
