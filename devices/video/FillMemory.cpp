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

// Of two rectangles, either of which may be empty.
TRect Union(const TRect& a, const TRect& b) {
  if (a.Right <= a.Left) return b;
  if (b.Right <= b.Left) return a;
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

// Every watched fill but the one with id except is painted over where r is.
void TFillMemory::PaintOverAll(const TRect& r, std::size_t except) {
  bool forget = false;
  for (TKept& k : kept)
    if (k.watched && k.id != except && OverlapRect(k.rect, r) && !PaintOver(k, r)) {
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
    if (k.watched) bounds = Union(bounds, k.rect);
}

void TFillMemory::FlushUpTo(std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const TWaiting p = waiting[i];
    write(p.rect, p.colour);
    PaintOverAll(p.rect, p.owner);
  }
  waiting.erase(waiting.begin(), waiting.begin() + static_cast<std::ptrdiff_t>(n));
  waitingBounds = {};
  for (const TWaiting& p : waiting) waitingBounds = Union(waitingBounds, p.rect);
}

void TFillMemory::Settle(const TRect& r, bool opaque) {
  if (!OverlapRect(r, waitingBounds)) return;
  std::size_t written = 0;
  for (std::size_t i = 0; i < waiting.size(); ++i)
    if (OverlapRect(waiting[i].rect, r) && !(opaque && Holds(r, waiting[i].rect))) written = i + 1;
  if (written > 0) FlushUpTo(written);
  if (!opaque) return;
  // What r covers wholly is never seen: its fill is left with that piece
  // painted over, as it is.
  bool forget = false;
  std::erase_if(waiting, [&](const TWaiting& p) {
    if (!Holds(r, p.rect)) return false;
    for (TKept& k : kept)
      if (k.id == p.owner && k.watched && !PaintOver(k, p.rect)) {
        k.used = 0;
        forget = true;
      }
    return true;
  });
  if (forget) {
    std::erase_if(kept, [](const TKept& k) { return k.used == 0; });
    Bound();
  }
  waitingBounds = {};
  for (const TWaiting& p : waiting) waitingBounds = Union(waitingBounds, p.rect);
}

void TFillMemory::Fill(const TRect& r, TColor c) {
  Settle(r, true);
  auto same = std::find_if(kept.begin(), kept.end(), [&](const TKept& k) { return k.rect == r && k.colour == c; });
  std::vector<TRect> pieces;
  std::size_t owner;
  if (same != kept.end()) {
    same->used = ++fills;
    owner = same->id;
    if (same->watched) {
      std::swap(pieces, same->over);
    } else {
      pieces.push_back(r);
      same->watched = true;
      Bound();
    }
  } else {
    pieces.push_back(r);
    if (kept.size() >= MostKept) {
      kept.erase(std::min_element(kept.begin(), kept.end(),
                                  [](const TKept& a, const TKept& b) { return a.used < b.used; }));
      Bound();
    }
    owner = ++made;
    kept.push_back({r, c, false, {}, ++fills, owner});
  }
  for (const TRect& p : pieces) {
    waiting.push_back({p, c, owner});
    waitingBounds = Union(waitingBounds, p);
  }
}

void TFillMemory::Painted(const TRect& r, bool opaque) {
  Settle(r, opaque);
  if (OverlapRect(r, bounds)) PaintOverAll(r, 0);
}

void TFillMemory::Forget() {
  kept.clear();
  bounds = {};
  waiting.clear();
  waitingBounds = {};
}
