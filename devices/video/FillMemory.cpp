#include "devices/video/FillMemory.h"

#include <algorithm>

namespace {

// A handful: the panel's colour, its gauge's two, the black beside the
// strips and the title's box, and the gaps seen once.
constexpr std::size_t MostKept = 12;
// A fill painted over in more pieces than this is forgotten (the title's
// box, once play has begun): then it no longer slows every picture drawn.
constexpr std::size_t MostPieces = 16;

TRect Intersection(const TRect& a, const TRect& b) {
  return {std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
          std::min(a.Bottom, b.Bottom)};
}

TRect Union(const TRect& a, const TRect& b) {
  return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
          std::max(a.Bottom, b.Bottom)};
}

bool Holds(const TRect& outer, const TRect& inner) {
  return outer.Left <= inner.Left && outer.Top <= inner.Top && inner.Right <= outer.Right &&
         inner.Bottom <= outer.Bottom;
}

}  // namespace

// False when k is painted over in too many pieces to be worth keeping.
bool TFillMemory::PaintOver(TKept& k, const TRect& r) {
  const TRect piece = Intersection(k.rect, r);
  // The same text or sprite in the same place, frame after frame.
  for (const TRect& p : k.over)
    if (Holds(p, piece)) return true;
  std::erase_if(k.over, [&](const TRect& p) { return Holds(piece, p); });
  k.over.push_back(piece);
  return k.over.size() <= MostPieces;
}

void TFillMemory::PaintOverAll(const TRect& r, const TKept* except) {
  bool forget = false;
  for (TKept& k : kept)
    if (k.watched && &k != except && OverlapRect(k.rect, r) && !PaintOver(k, r)) {
      k.used = 0;  // marks it
      forget = true;
    }
  if (!forget) return;
  std::erase_if(kept, [](const TKept& k) { return k.used == 0; });
  Bound();
}

void TFillMemory::Bound() {
  bounds = {};
  for (const TKept& k : kept)
    if (k.watched) bounds = bounds.Right > bounds.Left ? Union(bounds, k.rect) : k.rect;
}

const std::vector<TRect>& TFillMemory::Fill(const TRect& r, TColor c) {
  pieces.clear();
  auto same = std::find_if(kept.begin(), kept.end(), [&](const TKept& k) { return k.rect == r && k.colour == c; });
  if (same != kept.end()) {
    same->used = ++fills;
    if (same->watched) {
      std::swap(pieces, same->over);
    } else {
      pieces.push_back(r);
      same->watched = true;
      Bound();
    }
    PaintOverAll(r, &*same);
    return pieces;
  }
  pieces.push_back(r);
  PaintOverAll(r, nullptr);
  if (kept.size() >= MostKept) {
    kept.erase(std::min_element(kept.begin(), kept.end(),
                                [](const TKept& a, const TKept& b) { return a.used < b.used; }));
    Bound();
  }
  kept.push_back({r, c, false, {}, ++fills});
  return pieces;
}

void TFillMemory::Painted(const TRect& r) {
  if (OverlapRect(r, bounds)) PaintOverAll(r, nullptr);
}

void TFillMemory::Forget() {
  kept.clear();
  bounds = {};
}
