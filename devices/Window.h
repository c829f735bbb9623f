// The window around the game's picture, as the program around the game sees
// it: fullscreen and back, and overlays drawn over the picture each time the
// window shows it. The game never sees this: it draws into its back surface
// (devices/Display.h), and what is laid over the window never reaches that
// surface, its screenshots or its traces.
#pragma once

#include <string>
#include <vector>

#include "devices/Types.h"

// The turns the picture takes, in degrees clockwise: upright, or for a
// monitor on its side either way.
constexpr bool IsRotation(int degrees) { return degrees == 0 || degrees == 90 || degrees == 270; }

// How the picture is scaled where the window is no whole number of times
// its size: smoothly to the largest size that fits, or in whole squares only.
enum class TScaling { Smooth, Whole };

// Where a point of the window (u, v from 0 to 1 across its width and its
// height) is in the picture's own pixels (w x h upright), for the picture
// turned clockwise by rotation: turned 90, the picture's top is the
// window's right, turned 270 its left.
inline void PicturePoint(double u, double v, int rotation, int w, int h, double& x, double& y) {
  if (rotation == 90) {
    x = v * w;
    y = (1 - u) * h;
  } else if (rotation == 270) {
    x = (1 - v) * w;
    y = u * h;
  } else {
    x = u * w;
    y = v * h;
  }
}

// How a window opens.
struct TWindowOptions {
  int Scale = 1;
  bool Fullscreen = false;
  int Rotation = 0;  // degrees clockwise: 0, 90 or 270
  TScaling Scaling = TScaling::Smooth;
  // A canvas on a page, which the page scales: the picture goes into it
  // straight from memory, where its pixels stay exactly the game's.
  bool Page = false;
};

// The face, size and colours of an overlay's text.
struct TOverlayFont {
  std::string Face;
  int Points = 12;
  TColor Color = clWhite;
  TColor Back = clBlack;  // the opaque box behind the letters
};

// Where an overlay draws: in the picture's own pixels (650 x 490), which the
// window scales and places as it does the picture.
class TOverlayCanvas {
 public:
  virtual ~TOverlayCanvas() = default;
  // Right and bottom edges left out, as the game's canvas takes them.
  virtual void FillRect(const TRect& r, TColor c) = 0;
  // The width and height the text takes in the font.
  virtual void TextSize(const std::string& text, const TOverlayFont& font, int& w, int& h) = 0;
  // The text with its top-left corner at (x, y), on a box of the font's back colour.
  virtual void TextOut(int x, int y, const std::string& text, const TOverlayFont& font) = 0;
  // What is drawn from now on is cut at r's edges; nil: drawn whole again.
  virtual void SetClip(const TRect* r) { (void)r; }
  // The smallest size a text is written at, in points of the picture's own
  // pixels, where the picture is shown so small that smaller would not read
  // (a phone's page); 0 where any size reads.
  virtual int SmallestPoints() const { return 0; }
};


// Something drawn over the game's picture: the pause word, a replay's line,
// a score table, touch buttons.
class TOverlay {
 public:
  virtual ~TOverlay() = default;
  virtual void Draw(TOverlayCanvas& canvas) = 0;
};

class TWindow {
 public:
  virtual ~TWindow() = default;

  virtual bool Fullscreen() const = 0;
  // Fills the screen, or goes back to the window as it was.
  virtual void SetFullscreen(bool on) = 0;
  // Shows the last picture again with the overlays as they are now: call
  // it when an overlay changes.
  virtual void Repaint() = 0;
  // How far the picture is turned, clockwise (0, 90 or 270), for a monitor
  // on its side; the overlays turn with it. A window that cannot turn stays
  // upright.
  virtual int Rotation() const { return 0; }
  virtual void SetRotation(int) {}
  // The window's size out of fullscreen, so many times the picture's (the
  // largest that fits the screen where that is too large), and how the
  // picture is scaled where it is no whole number of times its size.
  virtual void SetScale(int) {}
  virtual void SetScaling(TScaling) {}

  // A canvas on a page, which the page lays out: its size in the device's
  // pixels, which the picture fills, and the smallest text that reads
  // there, in those pixels. A window that is no canvas keeps its size.
  virtual void SetCanvas(int w, int h, int readable) { (void)w, (void)h, (void)readable; }

  // How often the screen shows a new picture, in Hz; 0 where it does not say.
  virtual double RefreshRate() const { return 0; }
  // Whether presenting a picture waits for the screen's next refresh (vsync).
  virtual bool PresentWaitsForRefresh() const { return false; }

  // Overlays are drawn in the order they were added, each time the window
  // shows the picture; the caller keeps them alive until it takes them off.
  void AddOverlay(TOverlay& overlay) { overlays.push_back(&overlay); }
  void RemoveOverlay(TOverlay& overlay) { std::erase(overlays, &overlay); }

 protected:
  void DrawOverlays(TOverlayCanvas& canvas) const {
    for (TOverlay* o : overlays) o->Draw(canvas);
  }

 private:
  std::vector<TOverlay*> overlays;
};
