#include "devices/video/Rotation.h"

#include <SDL.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "devices/Display.h"

int TurnedWidth(int rotation) { return rotation == 90 || rotation == 270 ? SurfaceHeight : SurfaceWidth; }
int TurnedHeight(int rotation) { return rotation == 90 || rotation == 270 ? SurfaceWidth : SurfaceHeight; }

void CopyTurned(const std::uint32_t* src, int srcPitch, int w, int h, std::uint32_t* dst, int dstPitch,
                int rotation, int scale) {
  const bool clockwise = rotation != 270;
  if (scale == 1) {
    // In tiles, so that the columns read stay in the cache while the rows
    // written fill: a column at a time reads a line of memory per pixel.
    constexpr int Tile = 32;
    for (int ty = 0; ty < h; ty += Tile)
      for (int tx = 0; tx < w; tx += Tile)
        for (int x = tx; x < std::min(w, tx + Tile); ++x) {
          std::uint32_t* row = dst + static_cast<std::ptrdiff_t>(clockwise ? x : w - 1 - x) * dstPitch;
          for (int y = ty; y < std::min(h, ty + Tile); ++y)
            row[clockwise ? h - 1 - y : y] = src[static_cast<std::ptrdiff_t>(y) * srcPitch + x];
        }
    return;
  }
  const std::size_t rowBytes = static_cast<std::size_t>(h) * static_cast<std::size_t>(scale) * 4;
  // A column of the picture is a row of the window: the first column goes
  // to the top turned clockwise, to the bottom turned the other way.
  for (int x = 0; x < w; ++x) {
    const int turnedY = clockwise ? x : w - 1 - x;
    std::uint32_t* row = dst + static_cast<std::ptrdiff_t>(turnedY) * scale * dstPitch;
    for (int y = 0; y < h; ++y) {
      const std::uint32_t p = src[static_cast<std::ptrdiff_t>(y) * srcPitch + x];
      const int turnedX = clockwise ? h - 1 - y : y;
      std::fill_n(row + static_cast<std::ptrdiff_t>(turnedX) * scale, scale, p);
    }
    for (int j = 1; j < scale; ++j) std::memcpy(row + static_cast<std::ptrdiff_t>(j) * dstPitch, row, rowBytes);
  }
}

bool RenderTurned(SDL_Renderer* renderer, SDL_Texture* target, int rotation, int prescale, const SDL_Rect& onto,
                  const std::function<void()>& draw) {
  if (!target || SDL_SetRenderTarget(renderer, target) != 0) return false;
  SDL_RenderSetScale(renderer, static_cast<float>(prescale), static_cast<float>(prescale));
  draw();
  SDL_SetRenderTarget(renderer, nullptr);
  // Turned a quarter about its centre, a rectangle of the other shape
  // centred on onto covers it exactly.
  const bool quarter = rotation == 90 || rotation == 270;
  const int w = quarter ? onto.h : onto.w, h = quarter ? onto.w : onto.h;
  const SDL_Rect dst{onto.x + (onto.w - w) / 2, onto.y + (onto.h - h) / 2, w, h};
  SDL_RenderCopyEx(renderer, target, nullptr, &dst, rotation, nullptr, SDL_FLIP_NONE);
  return true;
}
