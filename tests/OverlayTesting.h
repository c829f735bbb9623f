// What the tests of the pieces over the window draw on: a window that keeps
// its overlays and draws them on demand, and canvases that note what is
// drawn, measuring text as a fixed grid or as the game's font does.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "devices/Display.h"
#include "devices/Window.h"
#include "devices/video/TextCache.h"

// Notes what the pieces draw; text is 6 x 15 pixels a byte.
struct TNotingCanvas : TOverlayCanvas {
  struct TText {
    int X, Y;
    std::string Text;
    TOverlayFont Font;
  };
  std::vector<TText> texts;
  std::vector<std::pair<TRect, TColor>> fills;
  std::vector<TRect> boxes;  // of every fill and text, in order
  void FillRect(const TRect& r, TColor c) override {
    fills.push_back({r, c});
    boxes.push_back(r);
  }
  void TextSize(const std::string& text, const TOverlayFont& font, int& w, int& h) override {
    Measure(text, font, w, h);
  }
  void TextOut(int x, int y, const std::string& text, const TOverlayFont& font) override {
    texts.push_back({x, y, text, font});
    int w = 0, h = 0;
    Measure(text, font, w, h);
    boxes.push_back({x, y, x + w, y + h});
  }
  // The smallest size that reads, as on a phone's page (0: any).
  int SmallestPoints() const override { return smallest; }
  int smallest = 0;
  virtual void Measure(const std::string& text, const TOverlayFont&, int& w, int& h) {
    w = 6 * static_cast<int>(text.size());
    h = 15;
  }
  // The texts drawn, each followed by a bar.
  std::string All() const {
    std::string s;
    for (const auto& t : texts) s += t.Text + "|";
    return s;
  }
};

// The same, measuring text as the game's own font writes it.
struct TFontCanvas final : TNotingCanvas {
  TFontLibrary fonts;
  void Measure(const std::string& text, const TOverlayFont& font, int& w, int& h) override {
    SDL_Surface* s = fonts.Texts().Surface(TTextKey{font.Face, font.Points, text, font.Color, font.Back});
    w = s ? s->w : 0;
    h = s ? s->h : 0;
  }
};

// A window that only keeps its overlays.
struct TBareWindow final : TWindow {
  bool Fullscreen() const override { return false; }
  void SetFullscreen(bool) override {}
  void Repaint() override { ++repaints; }
  void Draw(TOverlayCanvas& canvas) { DrawOverlays(canvas); }
  int repaints = 0;
};
