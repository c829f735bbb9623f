#include "devices/Display.h"

#include "devices/FontFile.h"
#include "devices/video/CopyPixels.h"
#include "devices/video/TextCache.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace {

SDL_Surface* NewBackSurface() {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, SurfaceWidth, SurfaceHeight, 32, SDL_PIXELFORMAT_RGB888);
  if (!s) throw std::runtime_error(std::string("cannot create the back surface: ") + SDL_GetError());
  return s;
}

// The part of the surface that a w x h picture at (x, y) covers.
TRect Placed(long long x, long long y, int w, int h) {
  const auto along = [](long long v, int most) { return static_cast<int>(std::clamp<long long>(v, 0, most)); };
  return {along(x, SurfaceWidth), along(y, SurfaceHeight), along(x + w, SurfaceWidth), along(y + h, SurfaceHeight)};
}

}  // namespace

TFontLibrary::TFontLibrary() : texts(std::make_unique<TTextCache>(*this)) {
  if (!TTF_WasInit() && TTF_Init() != 0)
    throw std::runtime_error(std::string("cannot start the font renderer: ") + TTF_GetError());
}

TFontLibrary::~TFontLibrary() {
  texts.reset();
  for (auto& [key, font] : fonts) TTF_CloseFont(font);
}

const std::string& TFontLibrary::FileOf(const std::string& face) {
  auto it = files.find(face);
  // The search runs once per face; when it throws, nothing is stored and the next call searches
  // again.
  if (it == files.end()) it = files.emplace(face, JapaneseFontFile(face)).first;
  return it->second;
}

TTF_Font* TFontLibrary::Open(const std::string& face, int points) {
  const auto key = std::make_pair(face, points);
  auto it = fonts.find(key);
  if (it != fonts.end()) return it->second;
  // At 96 dots per inch a size of 12 points comes to 16 pixels.
  TTF_Font* font = TTF_OpenFontDPI(FileOf(face).c_str(), points, 96, 96);
  if (!font) throw std::runtime_error("cannot open font '" + FileOf(face) + "': " + TTF_GetError());
  fonts.emplace(key, font);
  return font;
}

TCanvas::TCanvas(SDL_Surface* target, TFontLibrary& fonts, TFillMemory& memory)
    : target(target), fonts(fonts), memory(memory) {}

TCanvas::~TCanvas() = default;

void TCanvas::FillRect(const TRect& r) {
  if (Quiet || r.Right <= r.Left || r.Bottom <= r.Top) return;
  memory.Fill(r, Brush.Color);
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
  if (Quiet || text.empty()) return;
  SDL_Surface* s = fonts.Texts().Surface(TTextKey{Font.Name, Font.Size, text, Font.Color, Brush.Color});
  if (!s) return;
  // The rendered text has the surface's format and neither a key nor a
  // blend: SDL's blit would be the same copy, found its way to at more cost.
  memory.Painted(Placed(x, y, s->w, s->h), true);
  CopyPixels(s, SDL_Rect{0, 0, s->w, s->h}, target, x, y);
}

TDirectDrawSurface::TDirectDrawSurface(TFontLibrary& fonts)
    : home(NewBackSurface()),
      surface(home),
      memory([this](const TRect& r, TColor c) {
        FillPixels(surface, SDL_Rect{r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top}, c);
      }),
      canvas(std::make_unique<TCanvas>(surface, fonts, memory)) {}

TDirectDrawSurface::~TDirectDrawSurface() {
  canvas.reset();
  if (surface != home) SDL_FreeSurface(surface);
  SDL_FreeSurface(home);
}

bool TDirectDrawSurface::MoveTo(void* pixels, int pitch) {
  if (pixels ? surface->pixels == pixels && surface->pitch == pitch : surface == home) return true;
  SDL_Surface* to = home;
  if (pixels) {
    to = SDL_CreateRGBSurfaceWithFormatFrom(pixels, SurfaceWidth, SurfaceHeight, 32, pitch, SDL_PIXELFORMAT_RGB888);
    if (!to) {
      MoveHome();
      return false;
    }
  }
  // Fills still waiting are written where the picture goes, at its flush.
  CopyRowBytes(surface->pixels, surface->pitch, to->pixels, to->pitch, std::size_t(SurfaceWidth) * 4, SurfaceHeight);
  if (surface != home) SDL_FreeSurface(surface);
  surface = to;
  canvas->target = to;
  return true;
}

void TDirectDrawSurface::Fill(TColor c) {
  if (quiet) return;
  memory.Forget();
  FillPixels(surface, SDL_Rect{0, 0, SurfaceWidth, SurfaceHeight}, c);
}

// Band by band between the rectangles' top and bottom edges; within a band,
// the gaps between the rectangles that span all of it. A gap as wide as the
// one above it continues it: the gaps beside the scrolling strips, cut into
// new bands every frame, are then the same few rectangles every frame, and
// the fill memory finds them still filled.
void TDirectDrawSurface::FillOutside(TColor c, std::span<const TRect> kept) {
  if (quiet) return;
  std::vector<int> edges{0, SurfaceHeight};
  edges.reserve(2 + 2 * kept.size());
  for (const TRect& r : kept) {
    if (r.Right <= r.Left || r.Bottom <= r.Top) continue;
    edges.push_back(std::clamp(r.Top, 0, SurfaceHeight));
    edges.push_back(std::clamp(r.Bottom, 0, SurfaceHeight));
  }
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  std::vector<TRect> gaps;
  gaps.reserve(2 * edges.size());
  const auto gap = [&](int left, int top, int right, int bottom) {
    for (TRect& g : gaps)
      if (g.Bottom == top && g.Left == left && g.Right == right) {
        g.Bottom = bottom;
        return;
      }
    gaps.push_back({left, top, right, bottom});
  };
  std::vector<std::pair<int, int>> spans;
  spans.reserve(kept.size());
  for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
    const int top = edges[i], bottom = edges[i + 1];
    spans.clear();
    for (const TRect& r : kept)
      if (r.Left < r.Right && r.Top <= top && bottom <= r.Bottom) spans.emplace_back(r.Left, r.Right);
    std::sort(spans.begin(), spans.end());
    int x = 0;
    for (const auto& [left, right] : spans) {
      if (left > x) gap(x, top, left, bottom);
      x = std::max(x, right);
    }
    if (x < SurfaceWidth) gap(x, top, SurfaceWidth, bottom);
  }
  for (const TRect& g : gaps) memory.Fill(g, c);
}

void TDirectDrawSurface::PaintedNearFills(long long x, long long y, int width, int height, bool opaque) {
  memory.Painted(Placed(x, y, width, height), opaque);
}

TColor TDirectDrawSurface::Pixel(int x, int y) const {
  const auto* row = static_cast<const std::uint8_t*>(Handle()->pixels) + y * surface->pitch;
  std::uint32_t v;
  std::memcpy(&v, row + 4 * x, 4);
  return v & 0xFFFFFF;
}

TDXDraw::TDXDraw(TFontLibrary& fonts) : surface(fonts) {}

TDXDraw::~TDXDraw() {
  if (lastFlip) SDL_FreeSurface(lastFlip);
}

void TDXDraw::Flip() {
  if (!Initialized || surface.Quiet()) return;
  ++flips;
  surface.Flush();
  Present(surface);
  if (keepLastFlip) {
    if (!lastFlip) lastFlip = NewBackSurface();
    SDL_BlitSurface(surface.Handle(), nullptr, lastFlip, nullptr);
  }
}

bool TDXDraw::SaveLastFlip(const std::string& path, std::string& error) const {
  if (!lastFlip) {
    error = "nothing was drawn";
    return false;
  }
  if (IMG_SavePNG(lastFlip, path.c_str()) != 0) {
    error = IMG_GetError();
    return false;
  }
  return true;
}
