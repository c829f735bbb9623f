// Sprites at the far ends of the 32-bit range. A stage line may place a
// sprite at any whole X and Y, and a script may give a shot any whole speed;
// rounding and rectangles stay defined out there.
#include <gtest/gtest.h>

#include <climits>

#include "devices/Types.h"
#include "sprites/U_Sprite.h"

namespace {

TEST(FarPositionTest, RoundingPastTheRangeStaysAtItsNearerEnd) {
  struct Case {
    double v;
    int want;
  };
  const Case cases[] = {
      {2147483646.5, 2147483646}, {2147483647.0, INT_MAX}, {2147483647.4, INT_MAX},  {2147483647.5, INT_MAX},
      {2147483648.0, INT_MAX},    {3e9, INT_MAX},          {1e300, INT_MAX},         {-2147483647.5, INT_MIN},
      {-2147483648.0, INT_MIN},   {-2147483648.5, INT_MIN}, {-3e9, INT_MIN},         {-1e300, INT_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(Round(c.v), c.want) << c.v;
}

TEST(FarPositionTest, RectanglesAtTheEndOfTheRangeEndThereAndStillMeet) {
  TSpriteEngine root;
  auto* a = new TImageSprite(&root);
  auto* b = new TImageSprite(&root);
  auto* nearby = new TImageSprite(&root);
  for (TImageSprite* s : {a, b, nearby}) s->Width = s->Height = 32;
  a->X = 2147483647.0 - 20;
  b->X = 2147483647.0 - 10;
  a->Y = b->Y = 2147483647.0;
  EXPECT_EQ(a->BoundsRect(), (TRect{2147483627, INT_MAX, INT_MAX, INT_MAX}));
  EXPECT_EQ(b->BoundsRect(), (TRect{2147483637, INT_MAX, INT_MAX, INT_MAX}));
  // The two far sprites overlap each other and nothing near the playfield.
  a->Y = b->Y = 100.0;
  EXPECT_EQ(a->Collision(), 1);
  EXPECT_EQ(nearby->Collision(), 0);

  a->X = -2147483648.0;
  EXPECT_EQ(a->BoundsRect(), (TRect{INT_MIN, 100, INT_MIN + 32, 132}));
}

}  // namespace
