// The back surface's fill memory: a rectangle filled frame after frame is
// written again only where something was drawn over it, and only when
// something needs it; what the surface shows must not differ.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "assets/Assets.h"
#include "devices/Display.h"
#include "devices/video/HeadlessDisplay.h"
#include "testkit/HeadlessGame.h"

namespace {

// A rectangle filled frame after frame is refilled only where something was
// drawn over it: whatever that was, each fill leaves all of its rectangle
// the colour and touches nothing outside it.
TEST(FillAgain, WhateverWasDrawnOverARectangleTheNextFillCovers) {
  THeadlessGame scene;
  TDirectDrawSurface& surface = scene.display.Surface();
  TCanvas& canvas = surface.Canvas();
  canvas.Font.Name = TForm1::FontName;
  const TPictureCollectionItem& sprite = scene.form->DXImageList1.Items.Find("敵１");
  const TPictureCollectionItem& strip = scene.form->DXImageList2.Items[3];
  const auto fill = [&](const TRect& f, TColor c) {
    std::vector<TColor> before;
    for (int y = 0; y < SurfaceHeight; ++y)
      for (int x = 0; x < SurfaceWidth; ++x) before.push_back(surface.Pixel(x, y));
    canvas.Brush.Color = c;
    canvas.FillRect(f);
    int wrong = 0;
    for (int y = 0; y < SurfaceHeight; ++y)
      for (int x = 0; x < SurfaceWidth; ++x) {
        const bool inside = x >= f.Left && x < f.Right && y >= f.Top && y < f.Bottom;
        wrong += surface.Pixel(x, y) != (inside ? c : before[static_cast<std::size_t>(y * SurfaceWidth + x)]);
      }
    EXPECT_EQ(wrong, 0) << "filling " << f.Left << "," << f.Top << "," << f.Right << "," << f.Bottom;
  };
  constexpr TRect r{100, 100, 300, 250};
  constexpr TRect part{r.Left + 20, r.Top + 20, r.Left + 60, r.Top + 40};
  const struct {
    const char* what;
    std::function<void()> draw;
  } cases[] = {
      {"nothing", [] {}},
      {"a sprite over its edge", [&] { sprite.Draw(surface, r.Left - 10, r.Top + 5, 0); }},
      {"a strip across it", [&] { strip.Draw(surface, 0, r.Top + 20, 0); }},
      {"a sprite, then a strip over it", [&] {
         sprite.Draw(surface, r.Left + 10, r.Top + 30, 0);
         strip.Draw(surface, 0, r.Top + 20, 0);
       }},
      {"a text", [&] { canvas.TextOut(r.Left + 3, r.Top + 3, "SCORE: 10"); }},
      {"a fill of another colour", [&] { fill(part, clRed); }},
      {"the same colour over a part, then another", [&] {
         fill(part, clNavy);
         fill({part.Left + 5, part.Top, part.Right + 5, part.Bottom}, clRed);
       }},
      {"a fill around other rectangles", [&] {
         const TRect kept[] = {{0, 0, SurfaceWidth, r.Top + 50}};
         surface.FillOutside(clGreen, kept);
       }},
      {"the whole surface", [&] { surface.Fill(clRed); }},
      {"many sprites", [&] {
         for (int i = 0; i < 40; ++i) sprite.Draw(surface, r.Left + 5 * i, r.Top + 3 * i, i % 3);
       }},
      {"a sprite while nothing is drawn", [&] {
         surface.SetQuiet(true);
         sprite.Draw(surface, r.Left, r.Top, 0);
         surface.SetQuiet(false);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    surface.Fill(0x214365);
    for (int frame = 0; frame < 3; ++frame) {
      fill(r, clNavy);
      c.draw();
    }
    fill(r, clNavy);
  }
}

// Fills are written only when something needs them, and left out where
// something opaque covers them first: frames of the side panel's kind of
// drawing, read only at the end, must show what the same frames show when
// the surface is read after every step (which writes each fill at once).
TEST(FillAgain, FillsLeftWaitingShowAsIfWrittenAtOnce) {
  THeadlessGame scene;
  THeadlessDisplay reference(scene.fonts);
  const TPictureCollectionItem& sprite = scene.form->DXImageList1.Items.Find("敵１");
  const TPictureCollectionItem& strip = scene.form->DXImageList2.Items[5];
  const auto frame = [&](TDirectDrawSurface& surface, int n, bool readEachStep) {
    TCanvas& c = surface.Canvas();
    c.Font.Name = TForm1::FontName;
    const auto step = [&] {
      if (readEachStep) surface.Pixel(0, 0);
    };
    if (n == 2) surface.Fill(clRed);
    step();
    const TRect kept[] = {{0, 0, 480, 300 + n}, {480, 0, 639, 479}};
    surface.FillOutside(clBlack, kept);
    step();
    strip.Draw(surface, 0, 200 + n, 0);
    step();
    if (n == 3) sprite.Draw(surface, 465, 205, 1);  // once into the panel, on the gauge
    step();
    c.Brush.Color = clNavy;
    c.FillRect({480, 0, 639, 479});
    step();
    if (n != 7) {  // once without its gauge
      c.Brush.Color = clRed;
      c.FillRect({482, 200, 631, 240});
    }
    step();
    c.Brush.Color = clNavy;
    c.TextOut(485, 180 + (n == 3 ? 30 : 0), "Life");  // once over the gauge
    step();
    if (n != 7) {
      c.Brush.Color = clGreen;
      c.FillRect({482, 200, 481 + 15 * (10 - n / 2), 240});  // shorter now and then
    }
    step();
    c.Brush.Color = clNavy;
    c.TextOut(485, 60, "SCORE: " + std::to_string(n == 5 ? 0 : 100 * n));  // narrower once
    step();
  };
  TDirectDrawSurface& surface = scene.display.Surface();
  for (int n = 0; n < 9; ++n) {
    SCOPED_TRACE(n);
    frame(surface, n, false);
    frame(reference.Surface(), n, true);
    if (n % 2 == 0 && n < 8) continue;  // reading writes what waits: some frames go unread
    int wrong = 0;
    for (int y = 0; y < SurfaceHeight; ++y)
      for (int x = 0; x < SurfaceWidth; ++x) wrong += surface.Pixel(x, y) != reference.Surface().Pixel(x, y);
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
