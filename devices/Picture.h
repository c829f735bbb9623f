// A picture of the game's lists as the display draws it: decoded once into
// the back surface's own pixel format with its transparent colour keyed,
// and cut into patterns of one size, counted left to right, then top to
// bottom. How it is held is the display's business: callers draw patterns.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "devices/Types.h"

struct SDL_Surface;
class TDirectDrawSurface;

class TPicture {
 public:
  // Decodes a PNG file held in memory; patternWidth or patternHeight 0
  // means the whole picture. Throws std::runtime_error naming what when the
  // file cannot be decoded.
  TPicture(std::span<const std::uint8_t> png, const std::string& what, int patternWidth, int patternHeight,
           bool transparent, TColor transparentColor);
  ~TPicture();
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;

  int PictureWidth() const;
  int PictureHeight() const;
  // One pattern's size.
  int Width() const { return patternWidth > 0 ? patternWidth : PictureWidth(); }
  int Height() const { return patternHeight > 0 ? patternHeight : PictureHeight(); }
  int PatternCount() const;
  TRect PatternRect(int k) const;

  // Copies pattern k with its top-left corner at (x, y), clipped to the
  // surface, leaving out the transparent colour.
  void Draw(TDirectDrawSurface& dest, int x, int y, int k) const;

  // The whole picture as 0x00RRGGBB, row by row, transparent colour
  // included; and one pixel of it. Slow (the picture may be held run-length
  // encoded): for tests and tools.
  std::vector<TColor> Pixels() const;
  TColor Pixel(int x, int y) const;

 private:
  SDL_Surface* surface;
  int patternWidth, patternHeight;
};
