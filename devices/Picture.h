// A picture of the game's lists as the display draws it: decoded, when it is
// first measured or drawn, into the back surface's own pixel format, and cut
// into patterns of one size, counted left to right, then top to bottom. How
// it is held is the display's business: callers draw patterns.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "devices/Types.h"

struct SDL_Surface;
class TDirectDrawSurface;

class TPicture {
 public:
  // Keeps a PNG file held in memory (a copy of it); patternWidth or
  // patternHeight 0 means the whole picture. The size comes from the file's
  // header; the first use that needs the pixels (or the size, where there is
  // no header to go by) throws std::runtime_error naming what when the file
  // cannot be decoded.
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
  // Asked at every draw of every sprite: counted once.
  int PatternCount() const { return patternCount >= 0 ? patternCount : CountPatterns(); }
  TRect PatternRect(int k) const;

  // Copies pattern k with its top-left corner at (x, y), clipped to the
  // surface, leaving out the transparent colour.
  void Draw(TDirectDrawSurface& dest, int x, int y, int k) const;
  // Decodes the picture and cuts its patterns now, rather than in the frame
  // that first draws it: the first picture of play, which draws the most
  // pictures for the first time, then shows no later than any other.
  void Prepare() const;

  // The whole picture as 0x00RRGGBB, row by row, transparent colour
  // included; and one pixel of it. Slow: for tests and tools.
  std::vector<TColor> Pixels() const;
  TColor Pixel(int x, int y) const;

 private:
  struct TKeyedPattern;
  SDL_Surface* Surface() const;
  int CountPatterns() const;
  // Pattern k as drawn, cut the first time; nil for no such pattern.
  const TKeyedPattern* KeyedPattern(int k) const {
    if (static_cast<unsigned>(k) < patterns.size() && patterns[static_cast<std::size_t>(k)])
      return patterns[static_cast<std::size_t>(k)].get();
    return CutPattern(k);
  }
  const TKeyedPattern* CutPattern(int k) const;

  std::vector<std::uint8_t> png;
  std::string what;
  int patternWidth, patternHeight;
  bool transparent;
  TColor transparentColor;
  void Measure() const;

  mutable SDL_Surface* surface = nullptr;  // no colour key
  mutable int width = -1, height = -1;
  mutable int patternCount = -1;
  // With a transparent colour, each pattern is held as what it draws (see
  // the display's Picture.cpp), cut when first drawn.
  mutable std::vector<std::unique_ptr<TKeyedPattern>> patterns;
};
