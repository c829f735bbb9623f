// What the window draws over the picture: the overlays' canvases, on the
// window's own pixels or through its renderer, and the texts they write.
#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "devices/video/CopyPixels.h"
#include "devices/video/SdlWindow.h"
#include "devices/video/TextCache.h"

namespace {

SDL_Rect ToSdl(const TRect& r) { return SDL_Rect{r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top}; }

TTextKey KeyOf(const std::string& text, const TOverlayFont& font) {
  return TTextKey{font.Face, font.Points, text, font.Color, font.Back};
}

}  // namespace

// Overlays on the window's own pixels: each of the picture's pixels is a
// square of scale x scale there, its texts too; or, on a page's canvas
// that the picture fills smoothly, the picture's pixels are scale device
// pixels each and its texts are written at the device's own resolution.
class TSdlWindow::TPixelsCanvas final : public TOverlayCanvas {
 public:
  TPixelsCanvas(TSdlWindow& owner, SDL_Surface* out, const SDL_Rect& picture, double scale, bool sharpTexts,
                int smallestPoints, TCovered* covered)
      : owner(owner),
        out(out),
        picture(picture),
        scale(scale),
        sharpTexts(sharpTexts),
        smallestPoints(smallestPoints),
        covered(covered) {}

  void FillRect(const TRect& r, TColor c) override {
    SDL_Rect onWindow = Scaled(ToSdl(r));
    Cover(onWindow);
    if (out->format->format == SDL_PIXELFORMAT_RGB888) FillPixels(out, onWindow, c & 0xFFFFFF);
    else SDL_FillRect(out, &onWindow, SDL_MapRGB(out->format, Uint8(c >> 16), Uint8(c >> 8), Uint8(c)));
  }
  void TextSize(const std::string& text, const TOverlayFont& font, int& w, int& h) override {
    SDL_Surface* s = Text(text, font);
    // Written sharp, a text takes the picture's pixels it covers.
    const double per = sharpTexts ? scale : 1;
    w = s ? static_cast<int>(std::ceil(s->w / per - 1e-9)) : 0;
    h = s ? static_cast<int>(std::ceil(s->h / per - 1e-9)) : 0;
  }
  void TextOut(int x, int y, const std::string& text, const TOverlayFont& font) override {
    SDL_Surface* s = Text(text, font);
    if (!s) return;
    SDL_Rect onWindow{0, 0, s->w, s->h};
    if (sharpTexts) {
      const SDL_Rect at = Scaled(SDL_Rect{x, y, 0, 0});
      onWindow.x = at.x;
      onWindow.y = at.y;
    } else {
      onWindow = Scaled(SDL_Rect{x, y, s->w, s->h});
    }
    Cover(onWindow);
    // A text of the window's format at its own size is a plain copy, which
    // SDL's blit finds its way to at more cost.
    if (onWindow.w == s->w && onWindow.h == s->h && s->format->format == out->format->format)
      CopyPixels(s, SDL_Rect{0, 0, s->w, s->h}, out, onWindow.x, onWindow.y);
    else if (sharpTexts)
      SDL_BlitSurface(s, nullptr, out, &onWindow);
    else
      SDL_BlitScaled(s, nullptr, out, &onWindow);
  }
  void SetClip(const TRect* r) override {
    if (!r) {
      SDL_SetClipRect(out, nullptr);
      return;
    }
    const SDL_Rect onWindow = Scaled(ToSdl(*r));
    SDL_SetClipRect(out, &onWindow);
  }
  int SmallestPoints() const override { return smallestPoints; }

 private:
  // The text at the size it is written in: on the device's pixels, its
  // points times the scale.
  SDL_Surface* Text(const std::string& text, const TOverlayFont& font) {
    if (!sharpTexts) return owner.Text(text, font);
    TOverlayFont onDevice = font;
    onDevice.Points = std::max(1, static_cast<int>(std::lround(font.Points * scale)));
    return owner.Text(text, onDevice);
  }
  void Cover(const SDL_Rect& r) {
    if (covered) covered->Keep(out, r);
  }
  int At(int v) const { return static_cast<int>(std::lround(v * scale)); }
  SDL_Rect Scaled(const SDL_Rect& r) const {
    const int x = At(r.x), y = At(r.y);
    return SDL_Rect{picture.x + x, picture.y + y, At(r.x + r.w) - x, At(r.y + r.h) - y};
  }

  TSdlWindow& owner;
  SDL_Surface* out;
  SDL_Rect picture;
  double scale;
  bool sharpTexts;
  int smallestPoints;
  TCovered* covered;
};

// Overlays through the renderer, in its logical size: the picture's pixels.
class TSdlWindow::TRendererCanvas final : public TOverlayCanvas {
 public:
  TRendererCanvas(TSdlWindow& owner, SDL_Renderer* renderer) : owner(owner), renderer(renderer) {}

  void FillRect(const TRect& r, TColor c) override {
    const SDL_Rect rect = ToSdl(r);
    SDL_SetRenderDrawColor(renderer, Uint8(c >> 16), Uint8(c >> 8), Uint8(c), 255);
    SDL_RenderFillRect(renderer, &rect);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);  // the border's black
  }
  void TextSize(const std::string& text, const TOverlayFont& font, int& w, int& h) override {
    SDL_Surface* s = owner.Text(text, font);
    w = s ? s->w : 0;
    h = s ? s->h : 0;
  }
  void TextOut(int x, int y, const std::string& text, const TOverlayFont& font) override {
    SDL_Texture* t = owner.TextTexture(text, font);
    int w = 0, h = 0;
    if (!t || SDL_QueryTexture(t, nullptr, nullptr, &w, &h) != 0) return;
    const SDL_Rect rect{x, y, w, h};
    SDL_RenderCopy(renderer, t, nullptr, &rect);
  }

  void SetClip(const TRect* r) override {
    if (!r) {
      SDL_RenderSetClipRect(renderer, nullptr);
      return;
    }
    const SDL_Rect rect = ToSdl(*r);
    SDL_RenderSetClipRect(renderer, &rect);
  }

 private:
  TSdlWindow& owner;
  SDL_Renderer* renderer;
};

void TSdlWindow::ForgetTexts() { Fonts().Texts().ForgetTextures(); }

SDL_Surface* TSdlWindow::Text(const std::string& text, const TOverlayFont& font) {
  return Fonts().Texts().Surface(KeyOf(text, font));
}

SDL_Texture* TSdlWindow::TextTexture(const std::string& text, const TOverlayFont& font) {
  return Fonts().Texts().Texture(KeyOf(text, font), renderer);
}

void TSdlWindow::PaintOverlays(SDL_Surface* out, const SDL_Rect& picture, double scale, bool sharpTexts,
                               double shownScale, TCovered* covered) {
  TPixelsCanvas canvas(*this, out, picture, scale, sharpTexts, SmallestPoints(shownScale), covered);
  DrawOverlays(canvas);
}

void TSdlWindow::TCovered::Keep(const SDL_Surface* s, const SDL_Rect& r) {
  SDL_Rect kept;
  if (!SDL_IntersectRect(&r, &s->clip_rect, &kept)) return;
  // Within what was kept already (a button on its box), it comes back with that.
  const auto within = [&kept](const SDL_Rect& k) {
    return kept.x >= k.x && kept.y >= k.y && kept.x + kept.w <= k.x + k.w && kept.y + kept.h <= k.y + k.h;
  };
  if (std::any_of(rects.begin(), rects.end(), within)) return;
  rects.push_back(kept);
  // Room for a whole picture, taken at the first overlay: what the overlays
  // cover grows as new ones come (a name asked for, the options screen),
  // and would take more memory each time a larger one first came.
  if (pixels.capacity() == 0) pixels.reserve(std::size_t(SurfaceWidth) * SurfaceHeight);
  const std::size_t at = pixels.size(), w = static_cast<std::size_t>(kept.w);
  pixels.resize(at + w * kept.h);
  CopyRowBytes(static_cast<const Uint8*>(s->pixels) + kept.y * s->pitch + kept.x * 4, s->pitch, pixels.data() + at,
               static_cast<std::ptrdiff_t>(w * 4), w * 4, kept.h);
}

void TSdlWindow::TCovered::GiveBack(SDL_Surface* s) {
  std::size_t end = pixels.size();
  for (auto r = rects.rbegin(); r != rects.rend(); ++r) {
    const std::size_t w = static_cast<std::size_t>(r->w);
    end -= w * r->h;
    CopyRowBytes(pixels.data() + end, static_cast<std::ptrdiff_t>(w * 4),
                 static_cast<Uint8*>(s->pixels) + r->y * s->pitch + r->x * 4, s->pitch, w * 4, r->h);
  }
  rects.clear();
  pixels.clear();
}

// A text of readable device pixels, in points of the picture's pixels shown
// shownScale device pixels each (96 dots an inch: 3 points are 4 pixels).
int TSdlWindow::SmallestPoints(double shownScale) const {
  if (readable <= 0 || shownScale <= 0) return 0;
  return static_cast<int>(std::ceil(readable / shownScale * 3 / 4 - 1e-9));
}

void TSdlWindow::RenderOverlays() {
  TRendererCanvas canvas(*this, renderer);
  DrawOverlays(canvas);
}
