// What the window draws over the picture: the overlays' canvases, on the
// window's own pixels or through its renderer, and the texts they write.
#include <SDL.h>
#include <SDL_ttf.h>

#include "devices/video/SdlWindow.h"
#include "devices/video/TextCache.h"

namespace {

SDL_Rect ToSdl(const TRect& r) { return SDL_Rect{r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top}; }

TTextKey KeyOf(const std::string& text, const TOverlayFont& font) {
  return TTextKey{font.Face, font.Points, text, font.Color, font.Back};
}

}  // namespace

// Overlays on the window's own pixels: each of the picture's pixels is a
// square of scale x scale there.
class TSdlWindow::TPixelsCanvas final : public TOverlayCanvas {
 public:
  TPixelsCanvas(TSdlWindow& owner, SDL_Surface* out, const SDL_Rect& picture, int scale)
      : owner(owner), out(out), picture(picture), scale(scale) {}

  void FillRect(const TRect& r, TColor c) override {
    SDL_Rect onWindow = Scaled(ToSdl(r));
    SDL_FillRect(out, &onWindow, SDL_MapRGB(out->format, Uint8(c >> 16), Uint8(c >> 8), Uint8(c)));
  }
  void TextSize(const std::string& text, const TOverlayFont& font, int& w, int& h) override {
    SDL_Surface* s = owner.Text(text, font);
    w = s ? s->w : 0;
    h = s ? s->h : 0;
  }
  void TextOut(int x, int y, const std::string& text, const TOverlayFont& font) override {
    if (SDL_Surface* s = owner.Text(text, font)) {
      SDL_Rect onWindow = Scaled(SDL_Rect{x, y, s->w, s->h});
      SDL_BlitScaled(s, nullptr, out, &onWindow);
    }
  }
  void SetClip(const TRect* r) override {
    if (!r) {
      SDL_SetClipRect(out, nullptr);
      return;
    }
    const SDL_Rect onWindow = Scaled(ToSdl(*r));
    SDL_SetClipRect(out, &onWindow);
  }

 private:
  SDL_Rect Scaled(const SDL_Rect& r) const {
    return SDL_Rect{picture.x + r.x * scale, picture.y + r.y * scale, r.w * scale, r.h * scale};
  }

  TSdlWindow& owner;
  SDL_Surface* out;
  SDL_Rect picture;
  int scale;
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

void TSdlWindow::PaintOverlays(SDL_Surface* out, const SDL_Rect& picture, int scale) {
  TPixelsCanvas canvas(*this, out, picture, scale);
  DrawOverlays(canvas);
}

void TSdlWindow::RenderOverlays() {
  TRendererCanvas canvas(*this, renderer);
  DrawOverlays(canvas);
}
