// The picture and sound lists: every item where the game looks for it, with
// the sizes, patterns, transparency and formats the sprites rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <stdexcept>
#include <string>

#include "assets/Assets.h"
#include "testkit/HeadlessGame.h"

namespace {

// The test framework builds a new fixture for each test, so every test loads its own lists. The
// references these helpers return live no longer than that test's scene.
class AssetsTest : public ::testing::Test {
 protected:
  TPictureCollection& Images1() { return scene.form->DXImageList1.Items; }
  TPictureCollection& Images2() { return scene.form->DXImageList2.Items; }
  TWaveCollection& Waves() { return scene.form->DXWaveList1.Items; }

  THeadlessGame scene;
};

// Reads a picture's pixels as 0x00RRGGBB.
class PixelReader {
 public:
  // The reader holds its own pixel vector and takes the width of the whole picture, not of one
  // pattern, because a row of pixels runs across all the patterns.
  explicit PixelReader(const TPictureCollectionItem& item)
      : pixels(item.Picture().Pixels()), width(item.PictureWidth()) {}
  // Rows lie one after another: in a picture 224 wide, (128, 2) is element 2 * 224 + 128 = 576.
  // The coordinates are not checked, so callers must stay inside the picture.
  TColor operator()(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }

 private:
  std::vector<TColor> pixels;
  int width;
};

TEST_F(AssetsTest, ListsHoldFifteenPicturesEighteenStripsAndFiveSounds) {
  EXPECT_EQ(Images1().Count(), 15);
  EXPECT_EQ(Images2().Count(), 18);
  EXPECT_EQ(Waves().Count(), 5);
}

TEST_F(AssetsTest, SpritePicturesInListOrder) {
  struct Entry {
    const char* name;
    int pictureW, pictureH, w, h, patterns;
    TColor key;
  };
  // A row's place in this table is also its index in the list. Pattern width times pattern count
  // gives the picture width, as in 22 * 7 = 154 for the player.
  const Entry entries[] = {
      {"弾", 56, 8, 8, 8, 7, clWhite},
      {"プレイヤー", 154, 29, 22, 29, 7, clBlack},
      {"敵弾", 56, 8, 8, 8, 7, clBlack},
      {"敵１", 224, 32, 32, 32, 7, clBlack},
      {"敵２", 224, 32, 32, 32, 7, clBlack},
      {"敵３", 224, 32, 32, 32, 7, clBlack},
      {"ボス１", 672, 96, 96, 96, 7, clBlack},
      {"背景", 4, 4, 4, 4, 1, clBlack},
      {"ミサイル", 147, 29, 21, 29, 7, clBlack},
      {"敵４", 224, 64, 32, 64, 7, clBlack},
      {"ボス２", 896, 320, 128, 320, 7, clBlack},
      {"弾小", 42, 7, 6, 7, 7, clWhite},
      {"pow", 96, 16, 32, 16, 3, clBlack},
      {"beam", 56, 32, 8, 32, 7, clBlack},
      {"sky", 64, 44, 64, 44, 1, clBlack},
  };
  // This stops the test at a wrong count, before the loop indexes past the end of a short list.
  ASSERT_EQ(Images1().Count(), 15);
  for (int i = 0; i < 15; ++i) {
    const Entry& e = entries[i];
    const TPictureCollectionItem& item = Images1()[i];
    SCOPED_TRACE(e.name);
    EXPECT_EQ(item.Name, e.name);
    EXPECT_EQ(item.PictureWidth(), e.pictureW);
    EXPECT_EQ(item.PictureHeight(), e.pictureH);
    EXPECT_EQ(item.Width(), e.w);
    EXPECT_EQ(item.Height(), e.h);
    EXPECT_EQ(item.PatternCount(), e.patterns);
    EXPECT_TRUE(item.Transparent);
    EXPECT_EQ(item.TransparentColor, e.key);
  }
  // A pattern size of 0 means the picture is not cut up: Width() and Height() then give the full
  // 64 by 44, with a pattern count of 1.
  EXPECT_EQ(Images1()[14].PatternWidth, 0);
  EXPECT_EQ(Images1()[14].PatternHeight, 0);
}

// The size is read from the file's header, before the pixels are decoded:
// it must be the size they have, and a file that is no picture still fails
// with its name, when its size or its pixels are first asked for.
TEST_F(AssetsTest, APicturesSizeIsThatOfItsPixels) {
  for (const TPictureCollection* list : {&Images1(), &Images2()})
    for (int i = 0; i < list->Count(); ++i) {
      const TPicture& picture = (*list)[i].Picture();
      SCOPED_TRACE((*list)[i].Name);
      const std::size_t w = static_cast<std::size_t>(picture.PictureWidth());
      const std::size_t h = static_cast<std::size_t>(picture.PictureHeight());
      EXPECT_EQ(picture.Pixels().size(), w * h);
    }
  const std::uint8_t junk[] = {1, 2, 3, 4};
  const TPicture noPicture(junk, "junk", 0, 0, false, clBlack);
  try {
    noPicture.PictureWidth();
    ADD_FAILURE() << "junk has a size";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("junk"), std::string::npos) << e.what();
  }
  // A header and nothing after it: the size, and then no pixels.
  const std::uint8_t header[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                 0,    0,   0,   7,   0,    0,    0,    5};
  const TPicture cut(header, "cut", 0, 0, true, clBlack);
  EXPECT_EQ(cut.PictureWidth(), 7);
  EXPECT_EQ(cut.PictureHeight(), 5);
  EXPECT_THROW(cut.Pixels(), std::runtime_error);
}

TEST_F(AssetsTest, PatternsAreCountedLeftToRight) {
  struct Case {
    const char* name;
    int k;
    TRect r;
  };
  // The left edge is the pattern number times the pattern width and the right edge is exclusive:
  // pattern 3 at width 22 covers 66 to 88. The last pattern ends on the picture's right edge, as
  // 896 does for number 6 at width 128.
  const Case cases[] = {
      {"敵１", 4, {128, 0, 160, 32}},  {"ボス２", 6, {768, 0, 896, 320}}, {"ボス２", 0, {0, 0, 128, 320}},
      {"pow", 2, {64, 0, 96, 16}},     {"プレイヤー", 3, {66, 0, 88, 29}}, {"sky", 0, {0, 0, 64, 44}},
      {"ミサイル", 6, {126, 0, 147, 29}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " " << c.k);
    EXPECT_EQ(Images1().Find(c.name).PatternRect(c.k), c.r);
  }
}

TEST_F(AssetsTest, FindIgnoresLetterCaseAndNamesWhatIsMissing) {
  // Comparing addresses proves that Find returns the list's own item at that index and not an
  // equal copy. Asking for both 弾 and 弾小 shows that a name has to match whole, not just at its
  // start.
  EXPECT_EQ(&Images1().Find("SKY"), &Images1()[14]);
  EXPECT_EQ(&Images1().Find("Pow"), &Images1()[12]);
  EXPECT_EQ(&Images1().Find("弾"), &Images1()[0]);
  EXPECT_EQ(&Images1().Find("弾小"), &Images1()[11]);
  EXPECT_EQ(&Images2().Find("01"), &Images2()[17]);
  EXPECT_EQ(&Waves().Find("powerup"), &Waves()[2]);
  EXPECT_EQ(&Waves().Find("BEAM"), &Waves()[3]);
  EXPECT_EQ(&Waves().Find("pIN"), &Waves()[4]);
  EXPECT_EQ(&Waves().Find("弾"), &Waves()[0]);

  struct Case {
    bool wave;
    const char* name;
    const char* message;
  };
  // The message repeats the name exactly as asked, trailing blank included. 爆発 exists only as a
  // sound and 敵弾 only as a picture, so these two also show that the lists are searched separately.
  const Case cases[] = {
      {false, "nope", "Image 'nope' not found"},
      {false, "sky ", "Image 'sky ' not found"},
      {false, "", "Image '' not found"},
      {false, "爆発", "Image '爆発' not found"},
      {true, "nope", "Wave 'nope' not found"},
      {true, "敵弾", "Wave '敵弾' not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      if (c.wave)
        Waves().Find(c.name);
      else
        Images1().Find(c.name);
      // Reached only when Find returns instead of throwing. The failure is not fatal, so the
      // remaining cases still run.
      ADD_FAILURE() << "found";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  // Indexing is checked at both ends: the first index past the last item is refused, and so is a
  // negative one.
  EXPECT_THROW(Images1()[15], std::out_of_range);
  EXPECT_THROW(Images1()[-1], std::out_of_range);
  EXPECT_THROW(Images2()[18], std::out_of_range);
  EXPECT_THROW(Waves()[5], std::out_of_range);
}

TEST_F(AssetsTest, BackgroundStripsRunFromEighteenDownToOne) {
  for (int i = 0; i < 18; ++i) {
    const TPictureCollectionItem& strip = Images2()[i];
    SCOPED_TRACE(i);
    char name[12];
    // Names count down as the index goes up: index 0 is "18" and index 17 is "01", padded to two
    // digits.
    std::snprintf(name, sizeof name, "%02d", 18 - i);
    EXPECT_EQ(strip.Name, name);
    EXPECT_EQ(strip.PictureWidth(), 480);
    // Each strip but the first has one extra row, which repeats the top row of the strip below it.
    // With shared rows counted once, the strips cover 18 * 96 = 1728 rows.
    EXPECT_EQ(strip.PictureHeight(), i == 0 ? 96 : 97);
    EXPECT_EQ(strip.Width(), 480);
    EXPECT_EQ(strip.Height(), strip.PictureHeight());
    EXPECT_EQ(strip.PatternCount(), 1);
    EXPECT_FALSE(strip.Transparent);
  }
}

TEST_F(AssetsTest, EachStripContinuesTheOneBelowOnItsBottomRow) {
  for (int k = 0; k + 1 < 18; ++k) {
    const TPictureCollectionItem& below = Images2()[k];
    const TPictureCollectionItem& above = Images2()[k + 1];
    const int bottom = above.PictureHeight() - 1;
    const PixelReader belowPx(below), abovePx(above);
    int differing = 0;
    std::set<TColor> colours;
    for (int x = 0; x < 480; ++x) {
      // Mismatches are summed, so a bad seam gives one failure with its size instead of up to 480
      // of them.
      differing += abovePx(x, bottom) != belowPx(x, 0);
      colours.insert(belowPx(x, 0));
    }
    EXPECT_EQ(differing, 0) << "strip " << k + 1 << " over strip " << k;
    // Two blank rows would also agree with each other, so the shared row must show more than four
    // colours for the match to mean something.
    EXPECT_GT(colours.size(), 4u) << "strip " << k << " shows a picture";
  }
}

// Every pattern, inside the surface and cut by each of its edges (flush
// with the right edge too, where a pattern's row ends at the row's end):
// what the surface shows around it must not change either.
TEST_F(AssetsTest, TransparentColourLeavesWhatIsUnderneathAndStripsHideIt) {
  TDirectDrawSurface& surface = scene.display.Surface();
  const TColor under = RGBColor(1, 2, 3);
  for (int i = 0; i < Images1().Count(); ++i) {
    const TPictureCollectionItem& item = Images1()[i];
    SCOPED_TRACE(item.Name);
    const int w = item.Width(), h = item.Height();
    const struct {
      int x, y;
    } places[] = {{10, 10}, {-3, 10}, {SurfaceWidth - w + 3, 10}, {SurfaceWidth - w, 10},
                  {10, -3}, {10, SurfaceHeight - h + 3}, {-w + 1, -h + 1}};
    int keyed = 0, drawn = 0;
    const PixelReader picture(item);
    for (int k = 0; k < item.PatternCount(); ++k)
      for (const auto& at : places) {
        SCOPED_TRACE(testing::Message() << "pattern " << k << " at " << at.x << "," << at.y);
        surface.Fill(under);
        item.Draw(surface, at.x, at.y, k);
        const TRect r = item.PatternRect(k);
        int wrong = 0;
        for (int y = std::max(0, at.y - 1); y < std::min(SurfaceHeight, at.y + h + 1); ++y)
          for (int x = std::max(0, at.x - 1); x < std::min(SurfaceWidth, at.x + w + 1); ++x) {
            const bool inside = x >= at.x && x < at.x + w && y >= at.y && y < at.y + h;
            const TColor pic = inside ? picture(r.Left + x - at.x, r.Top + y - at.y) : item.TransparentColor;
            const bool key = pic == item.TransparentColor;
            keyed += inside && key;
            drawn += !key;
            wrong += surface.Pixel(x, y) != (key ? under : pic);
          }
        EXPECT_EQ(wrong, 0);
      }
    EXPECT_GT(drawn, 0);
    if (item.Name != "背景") {
      EXPECT_GT(keyed, 0);
    }
  }
  for (int i = 0; i < Images2().Count(); ++i) {
    const TPictureCollectionItem& strip = Images2()[i];
    surface.Fill(under);
    strip.Draw(surface, 0, 5, 0);
    int differing = 0;
    const PixelReader picture(strip);
    for (int y = 0; y < strip.Height(); ++y)
      for (int x = 0; x < 480; ++x) differing += surface.Pixel(x, 5 + y) != picture(x, y);
    EXPECT_EQ(differing, 0) << "strip " << i;
  }
}

TEST_F(AssetsTest, SoundsAreShortEightBitMonoRecordings) {
  struct Entry {
    const char* name;
    int rate;
    std::size_t samples;
  };
  // The sample count over the rate is the length: 1102 / 22050 is about 0.05 seconds, and the
  // longest, 20093 / 22050, about 0.9.
  const Entry entries[] = {
      {"弾", 22050, 1102}, {"爆発", 22050, 13230}, {"PowerUp", 22050, 20093},
      {"beam", 11127, 4536}, {"Pin", 11127, 7720},
  };
  for (int i = 0; i < 5; ++i) {
    const Entry& e = entries[i];
    const TWaveCollectionItem& wave = Waves()[i];
    SCOPED_TRACE(e.name);
    EXPECT_EQ(wave.Name, e.name);
    EXPECT_EQ(wave.SampleRate, e.rate);
    EXPECT_EQ(wave.Samples.size(), e.samples);
    EXPECT_FALSE(wave.Looped);
    EXPECT_EQ(wave.MaxPlayingCount, 0);
    // Fatal, because the extremes of an empty range are its end iterator, which must not be
    // dereferenced below.
    ASSERT_FALSE(wave.Samples.empty());
    // Audible: it swings well away from the silent 128, over many levels,
    // and is not flattened against the rails.
    const auto [lo, hi] = std::minmax_element(wave.Samples.begin(), wave.Samples.end());
    // The bytes are widened to int before subtracting, so nothing wraps. A swing to one side is
    // enough: a low of 100 and a high of 170 give 28 and 42, which passes.
    EXPECT_GE(std::max(128 - *lo, *hi - 128), 40);
    const std::set<std::uint8_t> levels(wave.Samples.begin(), wave.Samples.end());
    EXPECT_GT(levels.size(), 32u);
    const auto railed = std::count_if(wave.Samples.begin(), wave.Samples.end(),
                                      [](std::uint8_t s) { return s == 0 || s == 255; });
    // Fewer than one sample in twenty may sit at 0 or 255: of 1102 samples, 55 pass (1100 < 1102)
    // and 56 do not.
    EXPECT_LT(railed * 20, static_cast<long>(wave.Samples.size()));
  }
}

}  // namespace
