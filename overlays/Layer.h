// The one layer over the window: everything the program draws over the
// game's picture (the pause word, the signs and key hints, the practice
// choice, the best scores, a game's end, the viewer's line) is a piece of
// it, drawn in a region of its own (overlays/Regions.h), in the order the
// pieces were added. Nothing of it reaches the game's back surface, its
// screenshots or its traces.
#pragma once

#include <string>
#include <vector>

#include "devices/Window.h"
#include "shell/Lifecycle.h"

class TForm1;
class TOverlayLayer;

// What the pieces show: the game of the form shown (the run played, or the
// replay watched, at the frame it stands at), where it stands.
struct TOverlayState {
  TGamePhase Phase = TGamePhase::Between;
  const TForm1* Form = nullptr;  // nil while none is shown
  bool Touch = false;            // the player plays by touch: the words say so
};

// The most a text grows where the picture is shown small: each region holds
// its lines at this size, the smallest that reads on a phone's page 390
// pixels wide.
constexpr int MostReadablePoints = 15;

// Where a piece draws: the window's canvas, held to the piece's region.
// Whatever would leave the region is cut at its edge and counted, so that a
// test can show that no text of any piece ever does.
class TRegionCanvas {
 public:
  TRegionCanvas(TOverlayCanvas& canvas, const TRect& region, const std::string& face, int& overflows,
                int& smallest);
  ~TRegionCanvas();
  TRegionCanvas(const TRegionCanvas&) = delete;
  TRegionCanvas& operator=(const TRegionCanvas&) = delete;

  const TRect& Region() const { return region; }
  // The layer's face at a size, in a colour on a back colour; where the
  // picture is shown small, no smaller than reads there (up to
  // MostReadablePoints), so that a piece lays its lines out by the sizes
  // it measures.
  TOverlayFont Font(int points, TColor color, TColor back) const;
  void FillRect(const TRect& r, TColor c);
  void TextSize(const std::string& text, const TOverlayFont& font, int& w, int& h);
  int TextWidth(const std::string& text, const TOverlayFont& font);
  void TextOut(int x, int y, const std::string& text, const TOverlayFont& font);
  // The text as it fits in width: whole, or cut at a character and ended
  // with an ellipsis.
  std::string Fit(const std::string& text, const TOverlayFont& font, int width);
  // Text in lines that fit in width, broken at spaces (a word too long for
  // a line is fitted alone).
  std::vector<std::string> Wrap(const std::string& text, const TOverlayFont& font, int width);

 private:
  TOverlayCanvas& canvas;
  TRect region;
  const std::string& face;
  int& overflows;
  int& smallest;
};

// A piece of the layer: on it from its making to its end.
class TOverlayPiece {
 public:
  explicit TOverlayPiece(TOverlayLayer& layer);
  virtual ~TOverlayPiece();
  TOverlayPiece(const TOverlayPiece&) = delete;
  TOverlayPiece& operator=(const TOverlayPiece&) = delete;

  // The region it draws in now (one of overlays/Regions.h); false while it
  // has nothing to show.
  virtual bool Shown(const TOverlayState& now, TRect& region) = 0;
  virtual void Draw(TRegionCanvas& canvas, const TOverlayState& now) = 0;
  // Drawn after every piece that is not, whenever it came (a screen that
  // holds the game still, over the hints made again under it).
  virtual bool OnTop() const { return false; }

 protected:
  TOverlayLayer& layer;
};

class TOverlayLayer final : public TOverlay, private TGameListener {
 public:
  // face: the font every piece writes in; without one nothing is drawn.
  TOverlayLayer(TWindow& window, std::string face);
  ~TOverlayLayer() override;
  TOverlayLayer(const TOverlayLayer&) = delete;
  TOverlayLayer& operator=(const TOverlayLayer&) = delete;

  // The form whose game the pieces show from now on (nil: none); a form
  // that goes is shown no longer.
  void Show(TForm1* form);
  TOverlayState State() const;
  const std::string& Face() const { return face; }
  // Shows the last picture again with the pieces as they are now.
  void Repaint() { window.Repaint(); }

  void Draw(TOverlayCanvas& canvas) override;
  // Texts and fills cut at their region's edge so far.
  int Overflows() const { return overflows; }
  // The player plays by touch (a page's first touch) or not (a key): the
  // pieces' words follow.
  void SetTouch(bool on) { touch = on; }
  // The smallest size of the texts written over the last picture, in
  // points of the picture's pixels; 0 when none was.
  int SmallestPointsDrawn() const { return smallestDrawn; }

 private:
  friend class TOverlayPiece;
  // Drawn over the pieces added before it, from the next picture on.
  void Add(TOverlayPiece& piece);
  void Remove(TOverlayPiece& piece);

  TWindow& window;
  std::string face;
  const TForm1* form = nullptr;  // while its lifecycle is followed
  std::vector<TOverlayPiece*> pieces;
  int overflows = 0;
  bool touch = false;
  int smallestDrawn = 0;
};
