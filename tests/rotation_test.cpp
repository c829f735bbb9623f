// The picture turned for a monitor on its side: the copy into the window's
// pixels and the renderer's way give the same turn, at every whole scale.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "devices/Display.h"
#include "devices/Window.h"
#include "devices/video/Rotation.h"

namespace {

// A picture of w x h whose every pixel tells where it is.
std::vector<std::uint32_t> Numbered(int w, int h) {
  std::vector<std::uint32_t> p(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint32_t>(y * 1000 + x);
  return p;
}

std::vector<std::uint32_t> Turned(const std::vector<std::uint32_t>& src, int w, int h, int rotation, int scale) {
  std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * h * scale * scale, 0xDEAD);
  CopyTurned(src.data(), w, w, h, out.data(), h * scale, rotation, scale);
  return out;
}

TEST(Rotation, TheTurnedSizes) {
  EXPECT_EQ(TurnedWidth(0), 650);
  EXPECT_EQ(TurnedHeight(0), 490);
  for (int r : {90, 270}) {
    EXPECT_EQ(TurnedWidth(r), 490);
    EXPECT_EQ(TurnedHeight(r), 650);
  }
}

TEST(Rotation, ACopyTurnsThePictureClockwiseOrBack) {
  // 3 x 2:    0    1    2
  //        1000 1001 1002
  const auto src = Numbered(3, 2);
  // Clockwise, the top row goes down the right side.
  EXPECT_EQ(Turned(src, 3, 2, 90, 1), (std::vector<std::uint32_t>{1000, 0, 1001, 1, 1002, 2}));
  // The other way, the top row goes up the left side.
  EXPECT_EQ(Turned(src, 3, 2, 270, 1), (std::vector<std::uint32_t>{2, 1002, 1, 1001, 0, 1000}));
  // At scale 2 each pixel is a square of four.
  EXPECT_EQ(Turned(src, 3, 2, 90, 2), (std::vector<std::uint32_t>{1000, 1000, 0, 0,  //
                                                                   1000, 1000, 0, 0,  //
                                                                   1001, 1001, 1, 1,  //
                                                                   1001, 1001, 1, 1,  //
                                                                   1002, 1002, 2, 2,  //
                                                                   1002, 1002, 2, 2}));
}

// A finger on the turned window lands on the picture's pixel that the copy
// put under it: every pixel's centre, every turn.
TEST(Rotation, APointOfTheTurnedWindowIsThePicturesPixelShownThere) {
  const int w = 5, h = 3;
  const auto src = Numbered(w, h);
  for (int r : {0, 90, 270}) {
    const auto shown = r ? Turned(src, w, h, r, 1) : src;
    const int tw = r ? h : w, th = r ? w : h;
    for (int wy = 0; wy < th; ++wy)
      for (int wx = 0; wx < tw; ++wx) {
        double x = 0, y = 0;
        PicturePoint((wx + 0.5) / tw, (wy + 0.5) / th, r, w, h, x, y);
        const std::uint32_t under = shown[static_cast<std::size_t>(wy) * tw + wx];
        EXPECT_EQ(static_cast<std::uint32_t>(static_cast<int>(y) * 1000 + static_cast<int>(x)), under)
            << "turned " << r << " at " << wx << "," << wy;
      }
  }
}

TEST(Rotation, ATurnEachWayGivesThePictureBackAndPitchesAreKept) {
  const int w = 37, h = 23;  // no multiple of anything a copy might step by
  const auto src = Numbered(w, h);
  const auto once = Turned(src, w, h, 90, 1);
  std::vector<std::uint32_t> back(src.size());
  CopyTurned(once.data(), h, h, w, back.data(), w, 270, 1);
  EXPECT_EQ(back, src);
  // Into a wider buffer: what lies past each row is left alone.
  const int pitch = h * 3 + 5;
  std::vector<std::uint32_t> wide(static_cast<std::size_t>(pitch) * w * 3, 7);
  CopyTurned(src.data(), w, w, h, wide.data(), pitch, 270, 3);
  const auto tight = Turned(src, w, h, 270, 3);
  for (int y = 0; y < w * 3; ++y)
    for (int x = 0; x < pitch; ++x)
      ASSERT_EQ(wide[static_cast<std::size_t>(y) * pitch + x],
                x < h * 3 ? tight[static_cast<std::size_t>(y) * h * 3 + x] : 7u)
          << x << "," << y;
}

// The renderer's way, on SDL's software renderer drawing into a surface the
// size of a window turned at the scale: what reaches it is the copy's turn.
TEST(Rotation, TheRenderersTurnIsTheCopysAtEveryScale) {
  ASSERT_EQ(SDL_Init(0), 0);
  // The picture: every pixel different, in the surface's format.
  std::vector<std::uint32_t> picture(static_cast<std::size_t>(SurfaceWidth) * SurfaceHeight);
  for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFF;
  for (int rotation : {90, 270})
    for (int scale : {1, 2}) {
      SCOPED_TRACE("rotation " + std::to_string(rotation) + ", scale " + std::to_string(scale));
      SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, TurnedWidth(rotation) * scale,
                                                        TurnedHeight(rotation) * scale, 32, SDL_PIXELFORMAT_RGB888);
      ASSERT_NE(out, nullptr);
      SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(out);
      ASSERT_NE(renderer, nullptr);
      SDL_RenderSetLogicalSize(renderer, TurnedWidth(rotation), TurnedHeight(rotation));
      SDL_RenderSetIntegerScale(renderer, SDL_TRUE);
      SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                               SurfaceWidth, SurfaceHeight);
      SDL_Texture* target = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                                              SurfaceWidth, SurfaceHeight);
      ASSERT_NE(texture, nullptr);
      ASSERT_NE(target, nullptr);
      SDL_UpdateTexture(texture, nullptr, picture.data(), SurfaceWidth * 4);
      // An overlay drawn upright into the target turns with the picture.
      const SDL_Rect overlay{600, 10, 20, 5};
      bool drawn = false;
      const SDL_Rect onto{0, 0, TurnedWidth(rotation), TurnedHeight(rotation)};
      ASSERT_TRUE(RenderTurned(renderer, target, rotation, 1, onto, [&] {
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_SetRenderDrawColor(renderer, 0x12, 0x34, 0x56, 255);
        SDL_RenderFillRect(renderer, &overlay);
        drawn = true;
      }));
      EXPECT_TRUE(drawn);
      SDL_RenderPresent(renderer);

      std::vector<std::uint32_t> want = picture;
      for (int y = overlay.y; y < overlay.y + overlay.h; ++y)
        for (int x = overlay.x; x < overlay.x + overlay.w; ++x)
          want[static_cast<std::size_t>(y) * SurfaceWidth + x] = 0x123456;
      const auto turned = Turned(want, SurfaceWidth, SurfaceHeight, rotation, scale);
      int wrong = 0;
      for (int y = 0; y < out->h; ++y)
        for (int x = 0; x < out->w; ++x) {
          const std::uint32_t got =
              static_cast<const std::uint32_t*>(out->pixels)[static_cast<std::size_t>(y) * (out->pitch / 4) + x] &
              0xFFFFFF;
          if (got != turned[static_cast<std::size_t>(y) * out->w + x] && ++wrong <= 5)
            ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << got << " for "
                          << turned[static_cast<std::size_t>(y) * out->w + x];
        }
      EXPECT_EQ(wrong, 0);
      SDL_DestroyTexture(target);
      SDL_DestroyTexture(texture);
      SDL_DestroyRenderer(renderer);
      SDL_FreeSurface(out);
    }
  SDL_Quit();
}

TEST(Rotation, ARendererWithoutATargetDrawsNothingTurned) {
  bool drawn = false;
  EXPECT_FALSE(RenderTurned(nullptr, nullptr, 90, 1, SDL_Rect{0, 0, 490, 650}, [&] { drawn = true; }));
  EXPECT_FALSE(drawn);
}

}  // namespace
