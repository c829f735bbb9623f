// The back surface's rectangle fills: what they left there, what has been
// painted over them since, and what they still have to write. The side
// panel, the black beside the strips and the title's box are filled with
// the same colour every frame, and little is drawn over them: a fill then
// repaints only what was painted over, not the whole rectangle. And a fill
// is written only when something needs it: the panel's gauge, its texts,
// filled over with other colours straight after, are not written first in
// the panel's colour.
#pragma once

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "devices/Types.h"

class TFillMemory {
 public:
  // Writes a rectangle of one colour on the surface, clipped to it.
  using TWrite = std::function<void(const TRect&, TColor)>;
  explicit TFillMemory(TWrite write) : write(std::move(write)) {}

  // All of r is to hold c, from now on as seen by whatever comes next.
  void Fill(const TRect& r, TColor c);
  // Something other than a fill is about to paint r, over all of it when
  // opaque (else it lets what is below show through).
  void Painted(const TRect& r, bool opaque);
  // Whether a w x h picture at (x, y) has to say it paints there: asked of
  // every sprite drawn, so the answer is quick.
  bool Near(long long x, long long y, int w, int h) const {
    return Within(bounds, x, y, w, h) || Within(waitingBounds, x, y, w, h);
  }
  // Writes all that is waiting: the surface is about to be read.
  void Flush() {
    if (!waiting.empty()) FlushUpTo(waiting.size());
  }
  // The whole surface is about to be filled.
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
    std::size_t id;           // which it is, for the pieces it has waiting
  };
  // A piece of a fill not written yet, in the order asked.
  struct TWaiting {
    TRect rect;
    TColor colour;
    std::size_t owner;  // the id of the kept fill that asked for it
  };
  static bool Within(const TRect& b, long long x, long long y, int w, int h) {
    return x < b.Right && b.Left < x + w && y < b.Bottom && b.Top < y + h;
  }
  static bool PaintOver(TKept& k, const TRect& r);
  void PaintOverAll(const TRect& r, std::size_t except);
  void Bound();
  // Settles what waits under r before r is painted: a piece wholly under an
  // opaque r is dropped, never written; any other is written, with every
  // piece asked for before it.
  void Settle(const TRect& r, bool opaque);
  void FlushUpTo(std::size_t n);

  TWrite write;
  std::vector<TKept> kept;
  TRect bounds{};  // holds every watched rectangle: most paints are nowhere near
  std::size_t fills = 0, made = 0;
  std::vector<TWaiting> waiting;
  TRect waitingBounds{};
};
