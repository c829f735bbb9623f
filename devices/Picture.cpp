/*
 * Decodes a PNG held in memory into a surface of 32-bit pixels and draws patterns of one size cut
 * from it. Draw finds a pattern through PatternRect and leaves the clipping and the transparent
 * colour to SDL's blit. The methods that read pixels lock the surface first, because run-length
 * encoded pixels cannot be read directly.
 */
#include "devices/Picture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <stdexcept>

#include "devices/Display.h"

namespace {

// The caller owns the surface returned. The stream reads png in place, so the bytes must last
// until the decoding is done; each step's input is released before a failure is thrown.
SDL_Surface* Decode(std::span<const std::uint8_t> png, const std::string& what, bool transparent, TColor key) {
  SDL_RWops* rw = SDL_RWFromConstMem(png.data(), static_cast<int>(png.size()));
  SDL_Surface* decoded = rw ? IMG_LoadPNG_RW(rw) : nullptr;
  if (rw) SDL_RWclose(rw);
  if (!decoded) throw std::runtime_error("cannot decode picture " + what + ": " + IMG_GetError());
  // The back surface's own format, so a sprite draw is a plain keyed copy.
  SDL_Surface* picture = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_RGB888, 0);
  SDL_FreeSurface(decoded);
  if (!picture) throw std::runtime_error("cannot convert picture " + what + ": " + SDL_GetError());
  if (transparent) {
    // In this format a pixel's value is 0x00RRGGBB, so the key needs no mapping.
    SDL_SetColorKey(picture, SDL_TRUE, key);
    SDL_SetSurfaceRLE(picture, 1);
  }
  return picture;
}

}  // namespace

TPicture::TPicture(std::span<const std::uint8_t> png, const std::string& what, int patternWidth, int patternHeight,
                   bool transparent, TColor transparentColor)
    : surface(Decode(png, what, transparent, transparentColor)),
      patternWidth(patternWidth),
      patternHeight(patternHeight) {}

TPicture::~TPicture() { SDL_FreeSurface(surface); }

int TPicture::PictureWidth() const { return surface->w; }
int TPicture::PictureHeight() const { return surface->h; }

// Whole patterns only: a 100 x 40 picture cut at 32 x 32 has 3 * 1 = 3, and the strips left over
// at the right and bottom are not counted.
int TPicture::PatternCount() const { return (PictureWidth() / Width()) * (PictureHeight() / Height()); }

// k counts from 0 and must be below PatternCount. With 3 columns of 32 x 32 patterns, k = 4 is
// column 1, row 1: {32, 32, 64, 64}.
TRect TPicture::PatternRect(int k) const {
  const int columns = PictureWidth() / Width();
  const int left = (k % columns) * Width();
  const int top = (k / columns) * Height();
  return {left, top, left + Width(), top + Height()};
}

void TPicture::Draw(TDirectDrawSurface& dest, int x, int y, int k) const {
  const TRect r = PatternRect(k);
  SDL_Rect src{r.Left, r.Top, Width(), Height()};
  SDL_Rect dst{x, y, Width(), Height()};
  SDL_BlitSurface(surface, &src, dest.Handle(), &dst);
}

std::vector<TColor> TPicture::Pixels() const {
  if (SDL_LockSurface(surface) != 0) throw std::runtime_error(SDL_GetError());
  std::vector<TColor> out;
  out.reserve(static_cast<std::size_t>(surface->w) * static_cast<std::size_t>(surface->h));
  for (int y = 0; y < surface->h; ++y) {
    // Rows are pitch bytes apart, which may be more than 4 * w.
    const auto* row = static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch;
    for (int x = 0; x < surface->w; ++x) {
      std::uint32_t v;
      std::memcpy(&v, row + 4 * x, 4);
      // Drops the top byte, which this format does not use for colour.
      out.push_back(v & 0xFFFFFF);
    }
  }
  SDL_UnlockSurface(surface);
  return out;
}

TColor TPicture::Pixel(int x, int y) const {
  if (SDL_LockSurface(surface) != 0) throw std::runtime_error(SDL_GetError());
  const auto* row = static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch;
  std::uint32_t v;
  std::memcpy(&v, row + 4 * x, 4);
  SDL_UnlockSurface(surface);
  return v & 0xFFFFFF;
}
