// What the back surface's rectangle fills left there and what has been
// painted over them since. The side panel, the black beside it and the
// title's box are filled with the same colour every frame, and little is
// ever drawn over them: a fill then repaints only what was painted over, not
// the whole rectangle.
#pragma once

#include <cstddef>
#include <vector>

#include "devices/Types.h"

class TFillMemory {
 public:
  // A fill of r with c: the rectangles to fill so that all of r holds c.
  // That is all of r, unless r was filled with c in this way before and is
  // watched; then only what was painted over r since. Anything watched
  // under r is painted over by it.
  const std::vector<TRect>& Fill(const TRect& r, TColor c);
  // Something other than a fill painted r.
  void Painted(const TRect& r);
  // Whether a w x h picture at (x, y) may paint over a watched fill: asked
  // of every sprite drawn, so the answer is quick.
  bool Near(long long x, long long y, int w, int h) const {
    return x < bounds.Right && bounds.Left < x + w && y < bounds.Bottom && bounds.Top < y + h;
  }
  // Everything painted.
  void Forget();

 private:
  struct TKept {
    TRect rect;
    TColor colour;
    // A fill is watched from its second time on: a rectangle filled once
    // only (a gap that the scrolling strips leave for a frame) then never
    // widens the bounds that every sprite drawn is tested against.
    bool watched;
    std::vector<TRect> over;  // painted over since, within rect, while watched
    std::size_t used;         // when last filled, to let the oldest go
  };
  static bool PaintOver(TKept& k, const TRect& r);
  void PaintOverAll(const TRect& r, const TKept* except);
  void Bound();

  std::vector<TKept> kept;
  TRect bounds{};  // holds every watched rectangle: most paints are nowhere near
  std::size_t fills = 0;
  std::vector<TRect> pieces;
};
