#include "devices/Picture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <stdexcept>

#include "devices/Display.h"

namespace {

SDL_Surface* Decode(std::span<const std::uint8_t> png, const std::string& what) {
  SDL_RWops* rw = SDL_RWFromConstMem(png.data(), static_cast<int>(png.size()));
  SDL_Surface* decoded = rw ? IMG_LoadPNG_RW(rw) : nullptr;
  if (rw) SDL_RWclose(rw);
  if (!decoded) throw std::runtime_error("cannot decode picture " + what + ": " + IMG_GetError());
  // The back surface's own format, so a sprite draw is a plain keyed copy.
  SDL_Surface* picture = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_RGB888, 0);
  SDL_FreeSurface(decoded);
  if (!picture) throw std::runtime_error("cannot convert picture " + what + ": " + SDL_GetError());
  return picture;
}

// Copies the rectangle src of from to (x, y) on to, clipped as SDL_BlitSurface
// clips (to the source, then to the target's clip rectangle), row by row
// with the C library's copy. Both hold 32-bit pixels of the same format.
// SDL's own copy moves rows whose pitch is not a multiple of 16 bytes (the
// back surface's) 8 bytes at a time: the city strips, a plain copy of most
// of the picture every frame, took a third of a whole pass that way.
void CopyPixels(SDL_Surface* from, SDL_Rect src, SDL_Surface* to, int x, int y) {
  const SDL_Rect bounds{0, 0, from->w, from->h};
  SDL_Rect inside;
  if (!SDL_IntersectRect(&src, &bounds, &inside)) return;
  x += inside.x - src.x;
  y += inside.y - src.y;
  const SDL_Rect placed{x, y, inside.w, inside.h};
  SDL_Rect clip;
  if (!SDL_IntersectRect(&placed, &to->clip_rect, &clip)) return;
  const int sx = inside.x + clip.x - x, sy = inside.y + clip.y - y;
  const std::size_t bytes = static_cast<std::size_t>(clip.w) * 4;
  const auto* in = static_cast<const std::uint8_t*>(from->pixels) + sy * from->pitch + sx * 4;
  auto* out = static_cast<std::uint8_t*>(to->pixels) + clip.y * to->pitch + clip.x * 4;
  for (int row = 0; row < clip.h; ++row) std::memcpy(out + row * to->pitch, in + row * from->pitch, bytes);
}

}  // namespace

TPicture::TPicture(std::span<const std::uint8_t> png, const std::string& what, int patternWidth, int patternHeight,
                   bool transparent, TColor transparentColor)
    : png(png.begin(), png.end()),
      what(what),
      patternWidth(patternWidth),
      patternHeight(patternHeight),
      transparent(transparent),
      transparentColor(transparentColor) {}

TPicture::~TPicture() {
  for (SDL_Surface* p : patterns) SDL_FreeSurface(p);
  SDL_FreeSurface(surface);
}

SDL_Surface* TPicture::Surface() const {
  if (!surface) surface = Decode(png, what);
  return surface;
}

int TPicture::PictureWidth() const { return Surface()->w; }
int TPicture::PictureHeight() const { return Surface()->h; }

// Asked at every draw of every sprite: counted once.
int TPicture::PatternCount() const {
  if (patternCount < 0) patternCount = (PictureWidth() / Width()) * (PictureHeight() / Height());
  return patternCount;
}

TRect TPicture::PatternRect(int k) const {
  const int columns = PictureWidth() / Width();
  const int left = (k % columns) * Width();
  const int top = (k / columns) * Height();
  return {left, top, left + Width(), top + Height()};
}

SDL_Surface* TPicture::PatternSurface(int k) const {
  if (patterns.empty()) patterns.resize(static_cast<std::size_t>(PatternCount()), nullptr);
  if (k < 0 || k >= static_cast<int>(patterns.size())) return nullptr;
  SDL_Surface*& p = patterns[static_cast<std::size_t>(k)];
  if (p) return p;
  p = SDL_CreateRGBSurfaceWithFormat(0, Width(), Height(), 32, SDL_PIXELFORMAT_RGB888);
  if (!p) throw std::runtime_error("cannot cut a pattern of picture " + what + ": " + SDL_GetError());
  const TRect r = PatternRect(k);
  SDL_Rect src{r.Left, r.Top, Width(), Height()};
  SDL_BlitSurface(Surface(), &src, p, nullptr);  // the whole picture has no colour key: a plain copy
  SDL_SetColorKey(p, SDL_TRUE, transparentColor);
  SDL_SetSurfaceRLE(p, 1);
  return p;
}

void TPicture::Prepare() const {
  Surface();
  if (transparent)
    for (int k = 0; k < PatternCount(); ++k) PatternSurface(k);
}

void TPicture::Draw(TDirectDrawSurface& dest, int x, int y, int k) const {
  if (dest.Quiet()) return;
  SDL_Rect dst{x, y, Width(), Height()};
  if (transparent) {
    if (SDL_Surface* p = PatternSurface(k)) SDL_BlitSurface(p, nullptr, dest.Handle(), &dst);
    return;
  }
  const TRect r = PatternRect(k);
  CopyPixels(Surface(), SDL_Rect{r.Left, r.Top, Width(), Height()}, dest.Handle(), x, y);
}

std::vector<TColor> TPicture::Pixels() const {
  SDL_Surface* surface = Surface();
  if (SDL_LockSurface(surface) != 0) throw std::runtime_error(SDL_GetError());
  std::vector<TColor> out;
  out.reserve(static_cast<std::size_t>(surface->w) * static_cast<std::size_t>(surface->h));
  for (int y = 0; y < surface->h; ++y) {
    const auto* row = static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch;
    for (int x = 0; x < surface->w; ++x) {
      std::uint32_t v;
      std::memcpy(&v, row + 4 * x, 4);
      out.push_back(v & 0xFFFFFF);
    }
  }
  SDL_UnlockSurface(surface);
  return out;
}

TColor TPicture::Pixel(int x, int y) const {
  SDL_Surface* surface = Surface();
  if (SDL_LockSurface(surface) != 0) throw std::runtime_error(SDL_GetError());
  const auto* row = static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch;
  std::uint32_t v;
  std::memcpy(&v, row + 4 * x, 4);
  SDL_UnlockSurface(surface);
  return v & 0xFFFFFF;
}
