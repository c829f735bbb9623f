// The scrolling background: the city strips, the clouds, and how the play
// frame adds them so that the strips always meet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "background/U_Back.h"
#include "devices/Random.h"
#include "shell/UnitForm.h"
#include "testkit/HeadlessGame.h"

namespace {

class BackgroundTest : public ::testing::Test {
 protected:
  BackgroundTest() {
    scene.NewEngine();
    base = new TBackBaseSprite(scene.Root());
  }
  TBackImg* Strip(int picture, double y) {
    auto* s = new TBackImg(base);
    s->setImg(picture);
    s->Y = y;
    return s;
  }
  bool Alive(TSprite* s) {
    const auto& c = base->ChildList();
    return std::find(c.begin(), c.end(), s) != c.end();
  }

  THeadlessGame scene;
  TBackBaseSprite* base = nullptr;
};

TEST_F(BackgroundTest, ClassesStartAsTheBackgroundNeedsThem) {
  EXPECT_EQ(base->Z(), 0);
  EXPECT_EQ(base->Width, 0);
  EXPECT_EQ(base->Height, 0);
  EXPECT_EQ(base->Image(), nullptr);

  TBackImg* top = Strip(0, 0);
  TBackImg* other = Strip(1, 0);
  EXPECT_EQ(top->Z(), 0);
  EXPECT_EQ(top->my, 1.0);
  EXPECT_EQ(top->Image(), &scene.form->DXImageList2.Items[0]);
  EXPECT_EQ(top->Width, 480);
  EXPECT_EQ(top->Height, 96);
  EXPECT_EQ(other->Height, 97);
  EXPECT_TRUE(top->Collisioned);

  auto* sky = new TBackSprite(base);
  EXPECT_EQ(sky->Image(), &scene.form->DXImageList1.Items.Find("sky"));
  EXPECT_EQ(sky->Width, 64);
  EXPECT_EQ(sky->Height, 44);
  EXPECT_EQ(sky->X, 0.0);
  EXPECT_EQ(sky->Y, -44.0);
  EXPECT_EQ(sky->Z(), 2000);
  EXPECT_EQ(sky->my, 2.0);
  // Clouds are drawn over the strips.
  EXPECT_EQ(base->DrawList().back(), sky);
}

TEST_F(BackgroundTest, StripsMoveOnePixelAFrameAndCloudsTwoAMoveUnit) {
  for (int moveCount : {1, 2, 3, 6}) {
    SCOPED_TRACE(moveCount);
    TBackImg* strip = Strip(2, 10);
    auto* sky = new TBackSprite(base);
    scene.Frame(moveCount);
    EXPECT_EQ(strip->Y, 11.0);
    EXPECT_EQ(strip->X, 0.0);
    EXPECT_EQ(sky->Y, -44.0 + 2 * moveCount);
    EXPECT_EQ(sky->X, 0.0);
    strip->Dead();
    sky->Dead();
    scene.Frame();
  }
}

TEST_F(BackgroundTest, StripLeavesOnceItsTopPassesTheBottomRow) {
  TBackImg* strip = Strip(0, 478);
  scene.Frame();
  ASSERT_TRUE(Alive(strip));
  EXPECT_EQ(strip->Y, 479.0);
  scene.Frame(4);
  EXPECT_FALSE(Alive(strip));
}

TEST_F(BackgroundTest, CloudLivesTwoHundredSixtyTwoMoveUnits) {
  auto* sky = new TBackSprite(base);
  for (int i = 0; i < 261; ++i) scene.Frame();
  ASSERT_TRUE(Alive(sky));
  EXPECT_EQ(sky->Y, 478.0);
  scene.Frame();
  EXPECT_FALSE(Alive(sky));

  auto* fast = new TBackSprite(base);
  for (int i = 0; i < 43; ++i) scene.Frame(6);  // 258 move units
  ASSERT_TRUE(Alive(fast));
  scene.Frame(6);
  EXPECT_FALSE(Alive(fast));
}

// A whole game's background, with a script that places nothing.
class PlayBackgroundTest : public ::testing::Test {
 protected:
  PlayBackgroundTest() {
    scene.form->FormCreate(2024, 0);
    scene.form->Fscene = {"time,100000"};
    scene.form->DXTimer1Timer(16);  // reset -> title
    scene.input.Current.Include(isButton1);
    scene.form->DXTimer1Timer(16);  // title -> game
    scene.input.Current = {};
  }
  TForm1& form() { return *scene.form; }
  std::vector<TBackImg*> Strips() {
    std::vector<TBackImg*> v;
    for (TSprite* s : form().BackSprite->ChildList())
      if (auto* b = dynamic_cast<TBackImg*>(s)) v.push_back(b);
    return v;
  }
  int PictureOf(const TBackImg* s) {
    for (int i = 0; i < form().DXImageList2.Items.Count(); ++i)
      if (s->Image() == &form().DXImageList2.Items[i]) return i;
    return -1;
  }

  THeadlessGame scene;
};

TEST_F(PlayBackgroundTest, StripsEnterEveryNinetySixFramesAndAlwaysMeet) {
  ASSERT_EQ(GameState, gsPlay);
  std::map<int, int> added;  // play frame -> picture of the strip added in it
  for (int frame = 1; frame <= 1300; ++frame) {
    // A lagging game moves its sprites further, but the strips keep pace
    // with the frames.
    scene.form->DXTimer1Timer(16 * (1 + frame % 3));
    ASSERT_EQ(scene.form->MoveCount, 1 + frame % 3);
    const auto strips = Strips();
    ASSERT_LE(strips.size(), 6u) << "frame " << frame;
    std::vector<double> ys;
    for (TBackImg* s : strips) {
      ys.push_back(s->Y);
      if (s->Y == -95.0) added[frame] = PictureOf(s);
    }
    std::sort(ys.begin(), ys.end());
    for (std::size_t i = 1; i < ys.size(); ++i) ASSERT_EQ(ys[i] - ys[i - 1], 96.0) << "frame " << frame;
    ASSERT_FALSE(ys.empty());
    ASSERT_LE(ys.front(), 0.0) << "a gap at the top in frame " << frame;
    ASSERT_GT(ys.back() + 96, 479.0) << "a gap at the bottom in frame " << frame;

    if (frame == 1) {
      EXPECT_EQ(ys, (std::vector<double>{-95, 1, 97, 193, 289, 385}));
    }
    if (frame == 96) {
      EXPECT_EQ(ys, (std::vector<double>{0, 96, 192, 288, 384}));
      EXPECT_EQ(PictureOf(strips.back()), 5);
    }
    if (frame == 97) {
      EXPECT_EQ(ys, (std::vector<double>{-95, 1, 97, 193, 289, 385}));
      EXPECT_EQ(PictureOf(strips.back()), 6);
    }
  }
  std::map<int, int> expected = {{1, 5}};
  for (int k = 0; 97 + 96 * k <= 1300; ++k) expected[97 + 96 * k] = (6 + k) % 18;
  EXPECT_EQ(added, expected);
  EXPECT_EQ(added[1249], 0);  // the thirteenth strip of play starts the cycle again
}

// A seed whose first draw below 50 says whether a cloud enters and, when one
// does, whose next draw below 470 is the cloud's X.
std::uint32_t SeedFor(bool cloud, int x) {
  for (std::uint32_t seed = 1;; ++seed) {
    TRandomGenerator g;
    g.SetSeed(seed);
    if ((g.Random(50) == 0) != cloud) continue;
    if (!cloud || static_cast<int>(g.Random(470)) == x) return seed;
  }
}

TEST_F(PlayBackgroundTest, CloudEntersWhenTheDrawBelowFiftyIsZero) {
  struct Case {
    bool cloud;
    int x;
  };
  // 0 and 469 are the ends of the range; 469 reaches past the playfield.
  const Case cases[] = {{true, 0}, {true, 469}, {true, 200}, {false, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    const std::uint32_t seed = SeedFor(c.cloud, c.x);
    TRandomGenerator g;
    g.SetSeed(seed);
    g.Random(50);
    if (c.cloud) g.Random(470);

    std::vector<TSprite*> before;
    for (TSprite* s : form().BackSprite->ChildList())
      if (dynamic_cast<TBackSprite*>(s)) before.push_back(s);
    RandomGenerator.SetSeed(seed);
    scene.form->DXTimer1Timer(16);
    std::vector<TBackSprite*> clouds;
    for (TSprite* s : form().BackSprite->ChildList())
      if (auto* b = dynamic_cast<TBackSprite*>(s); b && std::find(before.begin(), before.end(), s) == before.end())
        clouds.push_back(b);
    // The frame draws nothing else from the generator.
    EXPECT_EQ(RandomGenerator.Seed(), g.Seed());
    ASSERT_EQ(clouds.size(), c.cloud ? 1u : 0u);
    if (c.cloud) {
      EXPECT_EQ(clouds[0]->X, c.x);
      EXPECT_EQ(clouds[0]->Y, -42.0);  // moved in the frame it entered
    }
  }
}

}  // namespace
