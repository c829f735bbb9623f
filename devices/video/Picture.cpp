#include "devices/Picture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <stdexcept>
#include <utility>

#include "devices/Display.h"
#include "devices/video/CopyPixels.h"

namespace {

SDL_Surface* Decode(std::span<const std::uint8_t> png, const std::string& what) {
  SDL_RWops* rw = SDL_RWFromConstMem(png.data(), static_cast<int>(png.size()));
  SDL_Surface* decoded = rw ? IMG_LoadPNG_RW(rw) : nullptr;
  // IMG_LoadPNG_RW leaves the stream open whether it succeeds or not, so it is closed here.
  if (rw) SDL_RWclose(rw);
  if (!decoded) throw std::runtime_error("cannot decode picture " + what + ": " + IMG_GetError());
  // The back surface's own format, so a sprite draw is a plain keyed copy.
  SDL_Surface* picture = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_RGB888, 0);
  SDL_FreeSurface(decoded);
  if (!picture) throw std::runtime_error("cannot convert picture " + what + ": " + SDL_GetError());
  return picture;
}

}  // namespace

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
  const auto* in = static_cast<const std::uint8_t*>(from->pixels) + sy * from->pitch + sx * 4;
  auto* out = static_cast<std::uint8_t*>(to->pixels) + clip.y * to->pitch + clip.x * 4;
  CopyRowBytes(in, from->pitch, out, to->pitch, static_cast<std::size_t>(clip.w) * 4, clip.h);
}

void FillPixels(SDL_Surface* s, const SDL_Rect& r, TColor c) {
  SDL_Rect clip;
  if (!SDL_IntersectRect(&r, &s->clip_rect, &clip)) return;
  auto* first = static_cast<std::uint8_t*>(s->pixels) + clip.y * s->pitch + clip.x * 4;
  const std::size_t bytes = static_cast<std::size_t>(clip.w) * 4;
  if ((c & 0xFF) == ((c >> 8) & 0xFF) && (c & 0xFF) == ((c >> 16) & 0xFF)) {
    // Grey levels, black among them: every byte the same.
    for (int y = 0; y < clip.h; ++y) std::memset(first + y * s->pitch, static_cast<int>(c & 0xFF), bytes);
    return;
  }
  if constexpr (sizeof(wchar_t) == 4) {
    // The C library's fill of 32-bit values writes the colour without
    // reading it back, as memset does; a row copied down reads it too.
    for (int y = 0; y < clip.h; ++y)
      std::wmemset(reinterpret_cast<wchar_t*>(first + y * s->pitch), static_cast<wchar_t>(c), clip.w);
    return;
  }
  auto* row = reinterpret_cast<std::uint32_t*>(first);
  for (int x = 0; x < clip.w; ++x) row[x] = c;
  for (int y = 1; y < clip.h; ++y) std::memcpy(first + y * s->pitch, first, bytes);
}

// A keyed pattern as what it draws. SDL's keyed blit of a small picture
// costs more in finding its way than in copying, and the player's volleys
// are hundreds of shots a frame. A narrow pattern is held as its rows,
// widened with the transparent colour to whole groups of four pixels, and
// drawn without a branch: each pixel takes the picture's colour or keeps
// its own. Where it is cut by the surface's edge, or is wide (the bosses),
// it is drawn from its runs of pixels that are not the transparent colour.
struct TPicture::TKeyedPattern {
  static constexpr int Group = 4;
  static constexpr int Widest = 64;

  struct TRun {
    int left, length;
  };
  std::uint32_t key = 0;
  std::vector<std::uint32_t> pixels;  // the runs' pixels, one run after the other
  std::vector<TRun> runs;
  std::vector<int> rowRuns;    // the first run of each row; one more at the end
  std::vector<int> rowPixels;  // the first pixel of each row
  int stride = 0;              // pixels a widened row, or 0 for none
  std::vector<std::uint32_t> widened;
  // Of each widened row, the groups from the first to the last that draw
  // anything, in pixels: a cloud's or an enemy's corners are left alone.
  std::vector<std::pair<int, int>> drawnGroups;

  int Height() const { return static_cast<int>(rowPixels.size()); }

  // One group of widened pixels, each the picture's or, where that is the
  // key, left as it was. Through copies, so the compiler need not fear that
  // the rows overlap and keeps the group in one register.
  static void BlendGroup(std::uint8_t* out, const std::uint32_t* in, std::uint32_t key) {
    std::uint32_t under[Group], over[Group];
    std::memcpy(under, out, sizeof under);
    std::memcpy(over, in, sizeof over);
    for (int i = 0; i < Group; ++i) under[i] = over[i] == key ? under[i] : over[i];
    std::memcpy(out, under, sizeof under);
  }

  // The shots, eight pixels wide: whole rows, which the compiler lays out.
  static void BlendShotRows(std::uint8_t* out, int pitch, const std::uint32_t* in, int rows, std::uint32_t key) {
    for (int r = 0; r < rows; ++r, out += pitch, in += 2 * Group) {
      BlendGroup(out, in, key);
      BlendGroup(out + Group * 4, in + Group, key);
    }
  }

  void BlendRows(std::uint8_t* out, int pitch, int from, int rows) const {
    const std::uint32_t* in = widened.data() + static_cast<std::size_t>(from) * stride;
    for (int r = from; r < from + rows; ++r, out += pitch, in += stride) {
      const auto [first, last] = drawnGroups[static_cast<std::size_t>(r)];
      for (int g = first; g < last; g += Group) BlendGroup(out + g * 4, in + g, key);
    }
  }

  // With the pattern's top-left corner at (x, y), clipped to the target's
  // clip rectangle as SDL_BlitSurface clips.
  void Draw(SDL_Surface* to, int x, int y) const {
    const SDL_Rect& clip = to->clip_rect;
    const long long top = std::max<long long>(y, clip.y);
    const long long bottom = std::min<long long>(static_cast<long long>(y) + Height(), clip.y + clip.h);
    const long long left = clip.x, right = static_cast<long long>(clip.x) + clip.w;
    auto* first = static_cast<std::uint8_t*>(to->pixels);
    if (stride > 0 && x >= left && x + static_cast<long long>(stride) <= right) {
      if (top >= bottom) return;
      auto* out = first + top * to->pitch + static_cast<long long>(x) * 4;
      const int from = static_cast<int>(top - y), rows = static_cast<int>(bottom - top);
      if (stride == 2 * Group)
        BlendShotRows(out, to->pitch, widened.data() + from * stride, rows, key);
      else
        BlendRows(out, to->pitch, from, rows);
      return;
    }
    for (long long sy = top; sy < bottom; ++sy) {
      const auto row = static_cast<std::size_t>(sy - y);
      auto* out = reinterpret_cast<std::uint32_t*>(first + sy * to->pitch);
      const std::uint32_t* in = pixels.data() + rowPixels[row];
      for (int i = rowRuns[row]; i < rowRuns[row + 1]; ++i) {
        const TRun& run = runs[static_cast<std::size_t>(i)];
        const long long from = static_cast<long long>(x) + run.left, end = from + run.length;
        const long long a = std::max(from, left), b = std::min(end, right);
        if (a < b) std::memcpy(out + a, in + (a - from), static_cast<std::size_t>(b - a) * 4);
        in += run.length;
      }
    }
  }
};

TPicture::TPicture(std::span<const std::uint8_t> png, const std::string& what, int patternWidth, int patternHeight,
                   bool transparent, TColor transparentColor)
    : png(png.begin(), png.end()),
      what(what),
      patternWidth(patternWidth),
      patternHeight(patternHeight),
      transparent(transparent),
      transparentColor(transparentColor) {}

TPicture::~TPicture() { SDL_FreeSurface(surface); }

SDL_Surface* TPicture::Surface() const {
  if (!surface) surface = Decode(png, what);
  return surface;
}

// A sprite takes its picture's size when the picture is set, which may be
// long before it is drawn, or never: the practice's run up to its point
// sets pictures on strips that scroll away unseen. The size is read from
// the file's header, the pixels decoded when first drawn.
void TPicture::Measure() const {
  if (width >= 0) return;
  static constexpr std::uint8_t Header[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  const auto BigEndian = [&](std::size_t at) {
    return std::uint32_t(png[at]) << 24 | std::uint32_t(png[at + 1]) << 16 | std::uint32_t(png[at + 2]) << 8 |
           std::uint32_t(png[at + 3]);
  };
  if (png.size() >= 24 && std::equal(std::begin(Header), std::end(Header), png.begin())) {
    const std::uint32_t w = BigEndian(16), h = BigEndian(20);
    if (w > 0 && h > 0 && w <= 0x7FFFFFFF && h <= 0x7FFFFFFF) {
      width = static_cast<int>(w);
      height = static_cast<int>(h);
      return;
    }
  }
  // No header to go by: the decoder says what is wrong with the file.
  width = Surface()->w;
  height = Surface()->h;
}

int TPicture::PictureWidth() const {
  Measure();
  return width;
}

int TPicture::PictureHeight() const {
  Measure();
  return height;
}

int TPicture::CountPatterns() const {
  patternCount = (PictureWidth() / Width()) * (PictureHeight() / Height());
  return patternCount;
}

TRect TPicture::PatternRect(int k) const {
  // Patterns are numbered along the rows. With three columns of 32 x 32, pattern 4 is in column 1
  // of row 1, at 32, 32 to 64, 64.
  const int columns = PictureWidth() / Width();
  const int left = (k % columns) * Width();
  const int top = (k / columns) * Height();
  return {left, top, left + Width(), top + Height()};
}

const TPicture::TKeyedPattern* TPicture::CutPattern(int k) const {
  if (patterns.empty()) patterns.resize(static_cast<std::size_t>(PatternCount()));
  if (k < 0 || k >= static_cast<int>(patterns.size())) return nullptr;
  std::unique_ptr<TKeyedPattern>& p = patterns[static_cast<std::size_t>(k)];
  if (p) return p.get();
  p = std::make_unique<TKeyedPattern>();
  p->key = transparentColor;
  SDL_Surface* whole = Surface();
  const TRect r = PatternRect(k);
  const int w = Width();
  if (w <= TKeyedPattern::Widest) p->stride = (w + TKeyedPattern::Group - 1) / TKeyedPattern::Group * TKeyedPattern::Group;
  // The whole picture is the back surface's format, whose unused byte the
  // conversion leaves 0: a pixel is transparent when it equals the key, as
  // SDL's colour key compares.
  for (int y = 0; y < Height(); ++y) {
    p->rowRuns.push_back(static_cast<int>(p->runs.size()));
    p->rowPixels.push_back(static_cast<int>(p->pixels.size()));
    const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(whole->pixels) +
                                                             (r.Top + y) * whole->pitch) + r.Left;
    if (p->stride > 0) {
      p->widened.insert(p->widened.end(), row, row + w);
      p->widened.insert(p->widened.end(), static_cast<std::size_t>(p->stride - w), p->key);
    }
    for (int x = 0; x < w;) {
      if (row[x] == p->key) {
        ++x;
        continue;
      }
      const int left = x;
      while (x < w && row[x] != p->key) p->pixels.push_back(row[x++]);
      p->runs.push_back({left, x - left});
    }
    const auto firstRun = p->runs.begin() + p->rowRuns.back();
    if (firstRun == p->runs.end()) {
      p->drawnGroups.emplace_back(0, 0);
    } else {
      const int end = p->runs.back().left + p->runs.back().length;
      constexpr int g = TKeyedPattern::Group;
      p->drawnGroups.emplace_back(firstRun->left / g * g, (end + g - 1) / g * g);
    }
  }
  p->rowRuns.push_back(static_cast<int>(p->runs.size()));
  return p.get();
}

void TPicture::Prepare() const {
  Surface();
  if (transparent)
    for (int k = 0; k < PatternCount(); ++k) KeyedPattern(k);
}

void TPicture::Draw(TDirectDrawSurface& dest, int x, int y, int k) const {
  if (dest.Quiet()) return;
  dest.Painted(x, y, Width(), Height(), !transparent);
  if (transparent) {
    if (const TKeyedPattern* p = KeyedPattern(k)) p->Draw(dest.Handle(), x, y);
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
      // Without the unused top byte the value compares equal to a plain 0xRRGGBB colour.
      out.push_back(v & 0xFFFFFF);
    }
  }
  SDL_UnlockSurface(surface);
  return out;
}

// Locks for a single pixel, so Pixels suits a whole scan better; x and y must lie inside the
// picture.
TColor TPicture::Pixel(int x, int y) const {
  SDL_Surface* surface = Surface();
  if (SDL_LockSurface(surface) != 0) throw std::runtime_error(SDL_GetError());
  const auto* row = static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch;
  std::uint32_t v;
  std::memcpy(&v, row + 4 * x, 4);
  SDL_UnlockSurface(surface);
  return v & 0xFFFFFF;
}
