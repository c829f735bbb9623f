// The display: a 650 x 490 software back surface with a canvas for rectangles
// and text, handed to the window (or kept in memory) by Flip.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "devices/Types.h"
#include "devices/video/FillMemory.h"

struct SDL_Surface;
struct _TTF_Font;
class TTextCache;

constexpr int SurfaceWidth = 650;
constexpr int SurfaceHeight = 490;

// Where the font faces come from: a face name is looked up once (see
// devices/FontFile.h), then opened per point size at 96 dots per inch.
class TFontLibrary {
 public:
  TFontLibrary();
  ~TFontLibrary();
  TFontLibrary(const TFontLibrary&) = delete;
  TFontLibrary& operator=(const TFontLibrary&) = delete;

  // The file of a face that can write Japanese, preferring the named face.
  // Throws std::runtime_error when there is none.
  const std::string& FileOf(const std::string& face);
  // The file of a face, looked up already.
  void Know(const std::string& face, std::string file) { files.emplace(face, std::move(file)); }
  _TTF_Font* Open(const std::string& face, int points);
  // The texts written in these faces, shared by the game's canvas and the
  // window's overlays (devices/video/TextCache.h).
  TTextCache& Texts() { return *texts; }

 private:
  std::map<std::string, std::string> files;
  std::map<std::pair<std::string, int>, _TTF_Font*> fonts;
  std::unique_ptr<TTextCache> texts;
};

class TCanvas {
 public:
  struct TBrush {
    TColor Color = clWhite;
  } Brush;
  struct TFont {
    std::string Name;
    TColor Color = clBlack;
    int Size = 9;
  } Font;

  // Draws on target, whose fills memory remembers.
  TCanvas(SDL_Surface* target, TFontLibrary& fonts, TFillMemory& memory);
  ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  // Fills with the brush colour; right and bottom edges are left out.
  void FillRect(const TRect& r);
  // Writes the text with its top-left corner at (x, y) on an opaque box of
  // the brush colour.
  void TextOut(int x, int y, const std::string& text);
  // Ends canvas drawing for this frame.
  void Release() {}
  // Set by the surface: nothing is drawn (see TDirectDrawSurface::SetQuiet).
  bool Quiet = false;

 private:
  friend class TDirectDrawSurface;  // moves the target (see MoveTo)
  SDL_Surface* target;
  // Its texts are rendered once and kept while they keep being drawn: the
  // panel's numbers change seldom, the title never.
  TFontLibrary& fonts;
  TFillMemory& memory;
};

class TDirectDrawSurface {
 public:
  explicit TDirectDrawSurface(TFontLibrary& fonts);
  ~TDirectDrawSurface();
  TDirectDrawSurface(const TDirectDrawSurface&) = delete;
  TDirectDrawSurface& operator=(const TDirectDrawSurface&) = delete;

  int Width() const { return SurfaceWidth; }
  int Height() const { return SurfaceHeight; }
  TRect ClientRect() const { return {0, 0, SurfaceWidth, SurfaceHeight}; }
  void Fill(TColor c);
  // Fills everything outside the given rectangles (right and bottom edges
  // left out of each, as FillRect takes them): the frame's clear, left off
  // where something opaque will be drawn anyway.
  void FillOutside(TColor c, std::span<const TRect> kept);
  TCanvas& Canvas() { return *canvas; }
  // Writes what the fills left waiting (see Painted): at every flip, so the
  // picture handed on is whole whether anyone looks at it or not.
  void Flush() const { memory.Flush(); }
  // The surface with every fill written: for reading it, or for drawing on
  // it where Painted has been told.
  SDL_Surface* Handle() const {
    Flush();
    return surface;
  }
  // While quiet nothing is drawn on it, and a flip hands nothing to the
  // screen: a replay run up to a chosen frame draws that frame alone. The
  // game cannot tell: nothing it does reads the surface back, and every frame
  // paints the whole of it.
  void SetQuiet(bool on) { quiet = canvas->Quiet = on; }
  bool Quiet() const { return quiet; }
  // Where the picture's pixels are: memory of its own, or memory of its
  // size and format lent by the window, where the window shows it as it
  // stands (one pixel a pixel, upright), so that nothing copies it there
  // each frame. MoveTo carries the picture across, pixel for pixel, and
  // the lender takes it back home before the memory goes; the game cannot
  // tell where it draws. False where it cannot go there: it stays home.
  bool MoveTo(void* pixels, int pitch);
  void MoveHome() { MoveTo(nullptr, 0); }
  bool AtHome() const { return surface == home; }
  // 0x00RRGGBB at (x, y), for tests and screenshots.
  TColor Pixel(int x, int y) const;
  // Whatever draws on the surface other than through its fills and canvas
  // (a picture) says first where, and whether it covers all of it: a fill
  // still to be written there is written first, or left out where covered,
  // and a fill remembered there is made whole again at its next turn (see
  // devices/video/FillMemory.h).
  void Painted(long long x, long long y, int width, int height, bool opaque) {
    if (memory.Near(x, y, width, height)) PaintedNearFills(x, y, width, height, opaque);
  }

 private:
  void PaintedNearFills(long long x, long long y, int width, int height, bool opaque);

  SDL_Surface* home;
  // The picture: home, or a surface over the memory lent (see MoveTo).
  SDL_Surface* surface;
  // Writes on the surface when it is read, which leaves the picture as it is.
  mutable TFillMemory memory;
  std::unique_ptr<TCanvas> canvas;
  bool quiet = false;
};

// The display component. The back surface is the same for every backend;
// what Flip does with it and whether it can be drawn on is the backend's:
// a window (devices/video/SdlWindow.h) or memory alone
// (devices/video/HeadlessDisplay.h).
class TDXDraw {
 public:
  explicit TDXDraw(TFontLibrary& fonts);
  virtual ~TDXDraw();

  bool Initialized = true;
  // False while the window is minimised or its surface is lost.
  virtual bool CanDraw() const { return Initialized; }
  TDirectDrawSurface& Surface() { return surface; }
  // Hands the back surface to the screen.
  void Flip();
  // Hides the mouse pointer over the picture.
  virtual void HideCursor() {}
  // Draws even while the window is minimised, as a replay must: a tick
  // the display cannot take is lost to the game. Memory always draws.
  virtual void SetAlwaysDraw(bool) {}

  // Keep a copy of each flipped picture, for a screenshot at the end.
  void KeepLastFlip(bool keep) { keepLastFlip = keep; }
  // Writes the last flipped picture as a PNG; false when nothing was flipped.
  bool SaveLastFlip(const std::string& path, std::string& error) const;
  // Pictures flipped so far.
  std::uint64_t Flips() const { return flips; }

 protected:
  // Hands the picture to the screen.
  virtual void Present(const TDirectDrawSurface& back) = 0;

 private:
  TDirectDrawSurface surface;
  std::uint64_t flips = 0;
  bool keepLastFlip = false;
  SDL_Surface* lastFlip = nullptr;
};
