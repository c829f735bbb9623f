// The texts the canvas and the window write are kept while they keep being
// drawn, and no more than the cache holds: a line that changes every frame
// (a replay's) costs no more memory after an hour than after a second.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>

#include "devices/Display.h"
#include "devices/video/TextCache.h"
#include "shell/UnitForm.h"

namespace {

TEST(TextCache, ItHoldsABoundedNumberOfTextsAndKeepsThoseStillDrawn) {
  TFontLibrary fonts;
  TTextCache& texts = fonts.Texts();
  const TTextKey title{TForm1::FontName, 9, "BEST SCORES", clWhite, clBlack};
  SDL_Surface* first = texts.Surface(title);
  ASSERT_NE(first, nullptr);
  for (int frame = 0; frame < 5000; ++frame) {
    // A line that changes every frame, beside one that stays.
    const TTextKey line{TForm1::FontName, 9, "1x  00:12  frame " + std::to_string(frame), clWhite, clBlack};
    ASSERT_NE(texts.Surface(line), nullptr);
    EXPECT_EQ(texts.Surface(title), first) << "a text drawn every frame is rendered once";
    ASSERT_LE(texts.Size(), TTextCache::Kept);
  }
  EXPECT_EQ(texts.Size(), TTextCache::Kept);
  // A text drawn again after it went is rendered again, the same.
  const TTextKey early{TForm1::FontName, 9, "1x  00:12  frame 0", clWhite, clBlack};
  SDL_Surface* again = texts.Surface(early);
  ASSERT_NE(again, nullptr);
  EXPECT_GT(again->w, 0);
}

// The game's canvas writes through the same cache: its texts are among them.
TEST(TextCache, TheCanvasWritesThroughIt) {
  TFontLibrary fonts;
  TDirectDrawSurface surface(fonts);
  TCanvas& c = surface.Canvas();
  c.Font.Name = TForm1::FontName;
  c.Font.Size = 12;
  c.Font.Color = clWhite;
  c.Brush.Color = clNavy;
  for (int score = 0; score < 1000; ++score) c.TextOut(485, 60, "SCORE: " + std::to_string(score));
  EXPECT_EQ(fonts.Texts().Size(), TTextCache::Kept);
  EXPECT_EQ(surface.Pixel(485, 60) != clBlack, true);
}

}  // namespace
