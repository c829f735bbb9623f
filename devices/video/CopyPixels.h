// A plain copy between 32-bit surfaces of one format, row by row with the C
// library's copy: the pictures without a transparent colour and the texts;
// and a fill of a 32-bit surface that stays in the cache.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "devices/Types.h"

// rows rows of rowBytes bytes each, from rows fromPitch bytes apart to rows
// toPitch bytes apart: every whole-row copy of pixels here goes through it.
inline void CopyRowBytes(const void* from, std::ptrdiff_t fromPitch, void* to, std::ptrdiff_t toPitch,
                         std::size_t rowBytes, int rows) {
  const auto* in = static_cast<const std::uint8_t*>(from);
  auto* out = static_cast<std::uint8_t*>(to);
  for (int r = 0; r < rows; ++r) std::memcpy(out + r * toPitch, in + r * fromPitch, rowBytes);
}

// Copies the rectangle src of from to (x, y) on to, clipped as SDL_BlitSurface
// clips (to the source, then to the target's clip rectangle).
void CopyPixels(SDL_Surface* from, SDL_Rect src, SDL_Surface* to, int x, int y);

// Fills r (clipped to the surface's clip rectangle) of a 32-bit surface with
// the value c. SDL's own fill writes past the cache, which makes the next
// frame's drawing, or the X server's reading, fetch it from memory again.
void FillPixels(SDL_Surface* s, const SDL_Rect& r, TColor c);
