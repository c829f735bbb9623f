// The picture fitted to a screen of any size: where it goes and how large,
// the window's size for --scale, the sharp scaler's pixels, and the
// renderer's way with overlays at a scale that is no whole number.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "devices/Display.h"
#include "devices/video/PictureFit.h"
#include "devices/video/Rotation.h"

namespace {

std::string Text(const TPictureFit& f) {
  return std::to_string(f.X) + "," + std::to_string(f.Y) + " " + std::to_string(f.W) + "x" + std::to_string(f.H) +
         (f.Smooth ? " smooth from " : " whole ") + std::to_string(f.Prescale);
}

TEST(PictureFit, TheLargestPictureThatFitsEachScreen) {
  const struct {
    int outW, outH, picW, picH;
    TScaling scaling;
    const char* want;
  } cases[] = {
      // Too narrow for the picture's height: it fills the width.
      {1280, 1024, 650, 490, TScaling::Smooth, "0,29 1280x965 smooth from 2"},
      {1366, 768, 650, 490, TScaling::Smooth, "173,0 1019x768 smooth from 2"},
      {1920, 1080, 650, 490, TScaling::Smooth, "243,0 1433x1080 smooth from 3"},
      // Turned for a monitor on its side, it fills the height.
      {1280, 1024, 490, 650, TScaling::Smooth, "254,0 772x1024 smooth from 2"},
      // Twice over exactly, or within 5 % of it: whole squares.
      {1300, 980, 650, 490, TScaling::Smooth, "0,0 1300x980 whole 2"},
      {1340, 1000, 650, 490, TScaling::Smooth, "20,10 1300x980 whole 2"},
      {650, 490, 650, 490, TScaling::Smooth, "0,0 650x490 whole 1"},
      // Whole squares only, as the player chose.
      {1400, 1100, 650, 490, TScaling::Whole, "50,60 1300x980 whole 2"},
      {1280, 1024, 650, 490, TScaling::Whole, "315,267 650x490 whole 1"},
      // A screen smaller than the picture: smoothly down, or cut at the edges.
      {640, 480, 650, 490, TScaling::Smooth, "1,0 637x480 smooth from 1"},
      {640, 480, 650, 490, TScaling::Whole, "-5,-5 650x490 whole 1"},
      // No room at all (a window being made): nothing to draw.
      {0, 0, 650, 490, TScaling::Smooth, "0,0 0x0 whole 1"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Text(FitPicture(c.outW, c.outH, c.picW, c.picH, c.scaling)), c.want)
        << c.outW << "x" << c.outH << (c.scaling == TScaling::Whole ? " whole" : "");
}

TEST(PictureFit, TheWindowForTheScaleAskedFor) {
  const struct {
    int wanted, usableW, usableH;
    TScaling scaling;
    int w, h;
    bool fits;
    double scale;
  } cases[] = {
      {2, 1600, 1200, TScaling::Smooth, 1300, 980, true, 2},
      // Three times over does not fit: the largest that does.
      {3, 1600, 1200, TScaling::Smooth, 1592, 1200, false, 1592 / 650.0},
      {3, 1600, 1200, TScaling::Whole, 1300, 980, false, 2},
      // Nearly a whole number of times: that whole number, a window without a border.
      {3, 1340, 1000, TScaling::Smooth, 1300, 980, false, 2},
      // Never smaller than the game's own window.
      {2, 700, 500, TScaling::Smooth, 650, 490, false, 1},
      {1, 640, 480, TScaling::Smooth, 650, 490, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.wanted) + " on " + std::to_string(c.usableW) + "x" + std::to_string(c.usableH));
    const TWindowFit f = FitWindow(c.wanted, 650, 490, c.usableW, c.usableH, c.scaling);
    EXPECT_EQ(f.W, c.w);
    EXPECT_EQ(f.H, c.h);
    EXPECT_EQ(f.Fits, c.fits);
    EXPECT_DOUBLE_EQ(f.Scale, c.scale);
  }
}

// ---------------------------------------------------------------------------
// The sharp scaler

struct TScaled {
  int w, h;
  std::vector<std::uint32_t> pixels;
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * w + x]; }
};

TScaled Scale(const std::vector<std::uint32_t>& src, int w, int h, int dw, int dh, int prescale) {
  TScaled out{dw, dh, std::vector<std::uint32_t>(static_cast<std::size_t>(dw) * dh, 0xDEADBEEF)};
  TSharpScaler scaler;
  scaler.Scale(src.data(), w, w, h, out.pixels.data(), dw, dw, dh, prescale);
  return out;
}

// Whether c lies between a and b in each of its four bytes.
bool Between(std::uint32_t c, std::uint32_t a, std::uint32_t b) {
  for (int shift = 0; shift < 32; shift += 8) {
    const unsigned v = (c >> shift) & 0xFF, x = (a >> shift) & 0xFF, y = (b >> shift) & 0xFF;
    if (v < std::min(x, y) || v > std::max(x, y)) return false;
  }
  return true;
}

TEST(SharpScaler, AtTheWholeScaleEachPixelIsASquare) {
  std::vector<std::uint32_t> src(5 * 3);
  for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<std::uint32_t>(i * 0x01234567u);
  const TScaled out = Scale(src, 5, 3, 15, 9, 3);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 15; ++x)
      ASSERT_EQ(out.At(x, y), src[static_cast<std::size_t>(y / 3) * 5 + x / 3]) << x << "," << y;
}

TEST(SharpScaler, AnEdgeBlursByOnePixelAtMostWhereItShouldBe) {
  // A picture of 650 x 490: red on the left of column 200, blue from it;
  // every byte of the two differs, the unused top one among them.
  const int w = 650, h = 490;
  const std::uint32_t left = 0x10FF2000, right = 0xE00030FF;
  std::vector<std::uint32_t> src(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) src[static_cast<std::size_t>(y) * w + x] = x < 200 ? left : right;
  for (const auto& [dw, dh, prescale] : {std::tuple{1433, 1080, 3}, {1280, 965, 2}, {1019, 768, 2}, {637, 480, 1}}) {
    SCOPED_TRACE(std::to_string(dw) + "x" + std::to_string(dh));
    const TScaled out = Scale(src, w, h, dw, dh, prescale);
    const double edge = 200.0 * dw / w;  // where the edge lands
    for (int y = 0; y < dh; ++y) {
      int mixed = 0;
      for (int x = 0; x < dw; ++x) {
        const std::uint32_t c = out.At(x, y);
        if (x + 0.5 < edge - 1) ASSERT_EQ(c, left) << x << "," << y;
        else if (x + 0.5 > edge + 1) ASSERT_EQ(c, right) << x << "," << y;
        else if (c != left && c != right) {
          ++mixed;
          ASSERT_TRUE(Between(c, left, right)) << std::hex << c;
        }
      }
      // Below one, smooth scaling has no whole squares to keep.
      ASSERT_LE(mixed, 1) << y;
    }
  }
}

TEST(SharpScaler, OnlyTheRectangleIsWrittenAndThePitchesAreKept) {
  // A picture in a wider buffer, onto a rectangle of a wider output, larger
  // than the prescaled picture: the last column and row have no next.
  const int w = 7, h = 5, srcPitch = 9, dw = 11, dh = 8, dstPitch = 13, rows = 10;
  std::vector<std::uint32_t> src(static_cast<std::size_t>(srcPitch) * h, 0xFFFFFFFF);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) src[static_cast<std::size_t>(y) * srcPitch + x] = 0x00406080;
  std::vector<std::uint32_t> dst(static_cast<std::size_t>(dstPitch) * rows, 7);
  TSharpScaler scaler;
  scaler.Scale(src.data(), srcPitch, w, h, dst.data() + dstPitch + 1, dstPitch, dw, dh, 1);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < dstPitch; ++x) {
      const bool inside = x >= 1 && x < 1 + dw && y >= 1 && y < 1 + dh;
      // A picture of one colour stays that colour to its last pixel.
      ASSERT_EQ(dst[static_cast<std::size_t>(y) * dstPitch + x], inside ? 0x00406080u : 7u) << x << "," << y;
    }
}

TEST(SharpScaler, AWindowOfOtherPixelsGetsThePictureInItsOwn) {
  // The picture's left half red, its right half blue, onto a window whose
  // pixels hold their channels the other way round, and one of 16 bits.
  SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, SurfaceWidth, SurfaceHeight, 32, SDL_PIXELFORMAT_RGB888);
  ASSERT_NE(picture, nullptr);
  const SDL_Rect half{SurfaceWidth / 2, 0, SurfaceWidth / 2, SurfaceHeight};
  SDL_FillRect(picture, nullptr, 0xFF0000);
  SDL_FillRect(picture, &half, 0x0000FF);
  for (Uint32 format : {SDL_PIXELFORMAT_BGR888, SDL_PIXELFORMAT_RGB565}) {
    SCOPED_TRACE(SDL_GetPixelFormatName(format));
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, 1366, 768, 32, format);
    ASSERT_NE(out, nullptr);
    SDL_FillRect(out, nullptr, 0);
    const TPictureFit fit = FitPicture(out->w, out->h, SurfaceWidth, SurfaceHeight, TScaling::Smooth);
    TSharpScaler scaler;
    scaler.ScaleSurface(picture, out, fit);
    const auto rgb = [&](int x, int y) {
      Uint32 v = 0;
      std::memcpy(&v, static_cast<const Uint8*>(out->pixels) + y * out->pitch + x * out->format->BytesPerPixel,
                  out->format->BytesPerPixel);
      Uint8 r = 0, g = 0, b = 0;
      SDL_GetRGB(v, out->format, &r, &g, &b);
      return std::tuple{int(r), int(g), int(b)};
    };
    EXPECT_EQ(rgb(fit.X + 10, 300), std::tuple(255, 0, 0));
    EXPECT_EQ(rgb(fit.X + fit.W - 10, 300), std::tuple(0, 0, 255));
    EXPECT_EQ(rgb(fit.X - 1, 300), std::tuple(0, 0, 0));
    SDL_FreeSurface(out);
  }
  SDL_FreeSurface(picture);
}

// ---------------------------------------------------------------------------
// The renderer's way, on SDL's software renderer drawing into a surface of
// the screen's size: the picture and an overlay, drawn at the prescale into
// a target and scaled down smoothly, turned or not, land where the fit says.
TEST(PictureFit, TheRenderersPictureAndOverlaysFillTheFittedRectangle) {
  ASSERT_EQ(SDL_Init(0), 0);
  const std::uint32_t navy = 0x000080, overlay = 0xFFFF00;
  for (int rotation : {0, 90}) {
    SCOPED_TRACE("rotation " + std::to_string(rotation));
    const int pw = TurnedWidth(rotation), ph = TurnedHeight(rotation);
    const TPictureFit fit = FitPicture(1280, 1024, pw, ph, TScaling::Smooth);
    ASSERT_TRUE(fit.Smooth);
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, 1280, 1024, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(out);
    ASSERT_NE(renderer, nullptr);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_Texture* target = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                                            SurfaceWidth * fit.Prescale, SurfaceHeight * fit.Prescale);
    ASSERT_NE(target, nullptr);
    SDL_SetTextureScaleMode(target, SDL_ScaleModeLinear);
    // The overlay in the picture's own pixels, as the window's overlays draw.
    const SDL_Rect box{300, 200, 100, 50};
    ASSERT_TRUE(RenderTurned(renderer, target, rotation, fit.Prescale, SDL_Rect{fit.X, fit.Y, fit.W, fit.H}, [&] {
      SDL_SetRenderDrawColor(renderer, 0, 0, 0x80, 255);
      SDL_RenderClear(renderer);
      SDL_SetRenderDrawColor(renderer, 0xFF, 0xFF, 0, 255);
      SDL_RenderFillRect(renderer, &box);
    }));
    SDL_RenderPresent(renderer);
    const auto at = [&](int x, int y) {
      return static_cast<const std::uint32_t*>(out->pixels)[static_cast<std::size_t>(y) * (out->pitch / 4) + x] &
             0xFFFFFF;
    };
    // Where a point of the upright picture shows on the screen.
    const double s = static_cast<double>(fit.H) / ph;
    const auto shown = [&](double u, double v, int& x, int& y) {
      x = fit.X + static_cast<int>((rotation ? SurfaceHeight - v : u) * s);
      y = fit.Y + static_cast<int>((rotation ? u : v) * s);
    };
    int x = 0, y = 0;
    // The picture's corners, one pixel in, and the black just outside it.
    for (const auto& [u, v] : {std::pair{1.0, 1.0}, {649.0, 1.0}, {1.0, 489.0}, {649.0, 489.0}}) {
      shown(u, v, x, y);
      EXPECT_EQ(at(x, y), navy) << u << "," << v;
    }
    ASSERT_TRUE(fit.X > 0 || fit.Y > 0);
    if (fit.X > 0) {
      EXPECT_EQ(at(fit.X - 1, fit.Y + fit.H / 2), 0u);
      EXPECT_EQ(at(fit.X + fit.W, fit.Y + fit.H / 2), 0u);
    } else {
      EXPECT_EQ(at(fit.X + fit.W / 2, fit.Y - 1), 0u);
      EXPECT_EQ(at(fit.X + fit.W / 2, fit.Y + fit.H), 0u);
    }
    // The overlay inside its corners, and the picture just outside them.
    for (const auto& [u, v, want] : {std::tuple{301.5, 201.5, overlay}, {398.5, 248.5, overlay},
                                     {298.5, 225.0, navy}, {401.5, 225.0, navy}, {350.0, 198.5, navy},
                                     {350.0, 251.5, navy}}) {
      shown(u, v, x, y);
      EXPECT_EQ(at(x, y), want) << u << "," << v;
    }
    SDL_DestroyTexture(target);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(out);
  }
  SDL_Quit();
}

}  // namespace
