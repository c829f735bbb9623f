#include "sprites/U_Sprite.h"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <string>

#include "assets/Assets.h"
#include "devices/Display.h"

TSprite::TSprite(TSprite* AParent) : Parent(AParent) {
  if (AParent) {
    AParent->AddChild(this);
    auto* engine = dynamic_cast<TSpriteEngine*>(AParent);
    Engine = engine ? engine : AParent->Engine;
    // Counting starts at 1, so order 0 stands before every sprite; CollisionWalkTargets starts
    // from it.
    if (Engine) order = ++Engine->created;
  }
}

namespace {

bool OrderBefore(const TSpriteEngine::TKindEntry& entry, std::uint64_t order) { return entry.order < order; }
bool OrderAfter(std::uint64_t order, const TSpriteEngine::TKindEntry& entry) { return order < entry.order; }

// std::has_single_bit, without the library call that counting bits is on a
// processor of the first 64-bit kind.
bool OneKind(unsigned kinds) { return kinds != 0 && (kinds & (kinds - 1)) == 0; }

}  // namespace

TSprite::~TSprite() {
  Clear();
  if (Engine && Parent == Engine) {
    // Only direct children of the root have kind entries. Each turn drops the lowest set bit:
    // subtreeKinds 5 visits lists 0 and 2.
    for (unsigned bits = subtreeKinds; bits; bits &= bits - 1) {
      auto& list = Engine->kindLists[std::countr_zero(bits)];
      list.erase(std::lower_bound(list.begin(), list.end(), order, OrderBefore));
      ++Engine->kindListChanges;
    }
  }
  if (Parent) Parent->RemoveChild(this);
  if (Engine) {
    auto& dead = Engine->deadList;
    // The engine frees the last entry first, so look from the back.
    auto it = std::find(dead.rbegin(), dead.rend(), this);
    if (it != dead.rend()) dead.erase(std::next(it).base());
  }
}

TSprite* TSprite::Items(int Index) const {
  if (children.empty())
    throw std::out_of_range("Index of the list exceeds the range. (" + std::to_string(Index) + ")");
  if (Index < 0 || Index >= Count())
    throw std::out_of_range("List index out of bounds (" + std::to_string(Index) + ")");
  return children[static_cast<std::size_t>(Index)];
}

void TSprite::AddChild(TSprite* child) {
  children.push_back(child);
  PlaceInDrawList(child);
}

void TSprite::RemoveChild(TSprite* child) {
  // Sprites mostly leave young or in order of age; either end is near.
  if (auto it = std::find(children.begin(), children.end(), child); it != children.end()) children.erase(it);
  if (auto it = std::find(drawList.begin(), drawList.end(), child); it != drawList.end()) drawList.erase(it);
}

// Before the first sibling whose Z is equal or greater: among equal Z the
// sprite placed last is drawn first, under the others.
void TSprite::PlaceInDrawList(TSprite* child) {
  auto it = std::lower_bound(drawList.begin(), drawList.end(), child->z,
                             [](const TSprite* s, int z) { return s->z < z; });
  drawList.insert(it, child);
}

void TSprite::SetZ(int value) {
  if (z == value) return;
  z = value;
  if (Parent) {
    auto& list = Parent->drawList;
    // Taken out first, because the binary search in PlaceInDrawList needs the rest of the list in
    // order and z has already changed.
    list.erase(std::find(list.begin(), list.end(), this));
    Parent->PlaceInDrawList(this);
  }
}


void TSprite::Clear() {
  while (!children.empty()) delete children.back();
}

void TSprite::Dead() {
  // The flag keeps a sprite from being queued, and later deleted, twice.
  if (Engine && !Deaded) {
    Deaded = true;
    Engine->deadList.push_back(this);
  }
}

void TSprite::Move(int MoveCount) {
  if (!Moved) return;
  DoMove(MoveCount);
  ReAnimate(MoveCount);
  // Sprites created during the pass are appended and wait for the next one.
  const std::size_t n = children.size();
  for (std::size_t i = 0; i < n; ++i) children[i]->Move(MoveCount);
}

int TSprite::Collision() {
  if (!Engine || Deaded || !Collisioned) return 0;
  TSpriteEngine& e = *Engine;
  e.collisionSprite = this;
  e.collisionCount = 0;
  e.collisionDone = false;
  // A shot with no enemy about: nothing to walk, no bounds to work out.
  if (OneKind(CollisionTargets) && e.kindLists[std::countr_zero(CollisionTargets)].empty()) {
    e.collisionSprite = nullptr;
    return 0;
  }
  e.collisionRect = BoundsRect();
  if (CollisionTargets == AnyKind) {
    const std::size_t n = e.children.size();
    for (std::size_t i = 0; i < n; ++i) CollisionVisit(e.children[i]);
  } else {
    CollisionWalkTargets();
  }
  e.collisionSprite = nullptr;
  return e.collisionCount;
}

// The same walk over only the children of the root that may hold a target:
// in creation order, up to the last child there when the test began. A hit
// may add to the lists or take from them; then they are searched afresh.
void TSprite::CollisionWalkTargets() {
  TSpriteEngine& e = *Engine;
  if (e.children.empty()) return;
  const std::uint64_t last = e.children.back()->order;
  std::uint64_t visited = 0;
  if (OneKind(CollisionTargets)) {
    // One kind (every class of this game's): its list alone, in its order.
    const auto& list = e.kindLists[std::countr_zero(CollisionTargets)];
    std::size_t at = 0;
    for (std::uint64_t searched = e.kindListChanges;;) {
      if (searched != e.kindListChanges) {
        searched = e.kindListChanges;
        at = static_cast<std::size_t>(std::upper_bound(list.begin(), list.end(), visited, OrderAfter) - list.begin());
      }
      if (at >= list.size() || list[at].order > last) return;
      visited = list[at].order;
      TSprite* candidate = list[at++].sprite;
      // Most candidates are far away and have no children: the visit would
      // find nothing, so it is left out.
      if (!candidate->Collisioned ||
          (candidate->children.empty() &&
           (candidate == this || !OverlapRect(candidate->BoundsRect(), e.collisionRect))))
        continue;
      CollisionVisit(candidate);
    }
  }
  std::size_t at[32];  // per target kind, its list's first entry after `visited`
  std::uint64_t searched = e.kindListChanges - 1;
  for (;;) {
    if (searched != e.kindListChanges) {
      searched = e.kindListChanges;
      for (unsigned bits = CollisionTargets; bits; bits &= bits - 1) {
        const int k = std::countr_zero(bits);
        const auto& list = e.kindLists[k];
        at[k] = static_cast<std::size_t>(std::upper_bound(list.begin(), list.end(), visited, OrderAfter) - list.begin());
      }
    }
    TSprite* next = nullptr;
    std::uint64_t nextOrder = last + 1;
    for (unsigned bits = CollisionTargets; bits; bits &= bits - 1) {
      const int k = std::countr_zero(bits);
      const auto& list = e.kindLists[k];
      if (at[k] < list.size() && list[at[k]].order < nextOrder) {
        nextOrder = list[at[k]].order;
        next = list[at[k]].sprite;
      }
    }
    if (!next) return;
    for (unsigned bits = CollisionTargets; bits; bits &= bits - 1) {
      const int k = std::countr_zero(bits);
      if (at[k] < e.kindLists[k].size() && e.kindLists[k][at[k]].order == nextOrder) ++at[k];
    }
    visited = nextOrder;
    CollisionVisit(next);
  }
}

void TSprite::SetCollisionKind(unsigned value) {
  kind = value;
  if (!Engine) return;
  TSprite* top = this;
  while (top->Parent != Engine) top = top->Parent;
  // Only bits new to this subtree get an entry: value 6 on a subtree holding 2 adds just 4, so no
  // list names a sprite twice.
  const unsigned added = value & ~top->subtreeKinds;
  top->subtreeKinds |= value;
  for (unsigned bits = added; bits; bits &= bits - 1) {
    auto& list = Engine->kindLists[std::countr_zero(bits)];
    // Kinds may be set in any order, so the entry is inserted by creation order, which the binary
    // searches rely on.
    list.insert(std::lower_bound(list.begin(), list.end(), top->order, OrderBefore), {top->order, top});
    ++Engine->kindListChanges;
  }
}

// Tests the candidate, then its children depth first; Collisioned off skips the whole branch. A
// hit needs overlap and the consent of both sprites.
void TSprite::CollisionVisit(TSprite* candidate) {
  if (!candidate->Collisioned) return;
  TSpriteEngine& e = *Engine;
  if (candidate != this && OverlapRect(candidate->BoundsRect(), e.collisionRect) && CanCollide(candidate) &&
      candidate->CanCollide(this)) {
    ++e.collisionCount;
    DoCollision(candidate, e.collisionDone);
    if (!Collisioned || Deaded) e.collisionDone = true;
  }
  // Done stops the descent only: while it stays set, siblings still to come are tested themselves,
  // but not their children.
  if (e.collisionDone) return;
  const std::size_t n = candidate->children.size();
  for (std::size_t i = 0; i < n; ++i) CollisionVisit(candidate->children[i]);
}

void TSprite::Draw() {
  if (!Visible) return;
  // A sprite off the surface skips its own drawing, yet its children may lie on it and still get
  // their turn.
  if (OverlapRect(BoundsRect(), Engine->SurfaceRect)) DrawSelf();
  for (TSprite* child : drawList) child->Draw();
}

void TImageSprite::SetImage(TPictureCollectionItem* value) {
  image = value;
  Width = value ? value->Width() : 0;
  Height = value ? value->Height() : 0;
}

void TImageSprite::ReAnimate(int MoveCount) {
  AnimPos += AnimSpeed * MoveCount;
  if (AnimLooped) {
    if (AnimCount < 1) {
      AnimPos = 0;
    } else if (AnimPos >= 0 && AnimPos < AnimCount) {
      // Within the loop the step below leaves the position exactly as it
      // is (the quotient rounds to 0, or to 1 where taking the count off and
      // adding it back is exact): the division is left out.
    } else {
      AnimPos -= Round(AnimPos / AnimCount) * static_cast<double>(AnimCount);
      if (AnimPos < 0) AnimPos += AnimCount;
    }
  } else {
    if (Round(AnimPos) >= AnimCount) {
      AnimPos = AnimCount - 1;
      AnimSpeed = 0;
    }
    if (AnimPos < 0) {
      AnimPos = 0;
      AnimSpeed = 0;
    }
  }
}

bool TImageSprite::CanCollide(TSprite* Sprite) {
  if (!dynamic_cast<TImageSprite*>(Sprite)) return true;
  const TRect a{Round(WorldX()), Round(WorldY()), FarEdge(Round(WorldX()), Width), FarEdge(Round(WorldY()), Height)};
  const TRect b{Round(Sprite->WorldX()), Round(Sprite->WorldY()), FarEdge(Round(Sprite->WorldX()), Sprite->Width),
                FarEdge(Round(Sprite->WorldY()), Sprite->Height)};
  return OverlapRect(a, b);
}

void TImageSprite::DrawSelf() {
  if (!image || !Engine || !Engine->Surface) return;
  const int k = Pattern();
  if (k < 0 || k >= image->PatternCount()) return;
  image->Draw(Engine->Surface->Surface(), Round(WorldX()), Round(WorldY()), k);
}

TRect TImageSprite::OpaqueRect() const {
  if (!Visible || !image || image->Transparent || !Engine || !Engine->Surface || !Engine->Surface->Initialized)
    return {};
  const int k = Pattern();
  if (k < 0 || k >= image->PatternCount()) return {};
  const int x = Round(WorldX()), y = Round(WorldY());
  return {x, y, FarEdge(x, image->Width()), FarEdge(y, image->Height())};
}

TSpriteEngine::~TSpriteEngine() {
  // Free the tree while the dead list still exists.
  Clear();
}

// Every destructor removes its sprite from deadList, and so do those of its children, so a queued
// child freed with its parent is not deleted again.
void TSpriteEngine::Dead() {
  while (!deadList.empty()) delete deadList.back();
}

void TSpriteEngine::DrawAll() {
  if (!Visible) return;
  for (TSprite* s : DrawList()) s->Draw();
}

TMySpriteEngine::TMySpriteEngine() : Engine(new TSpriteEngine), root(Engine) {}

TMySpriteEngine::~TMySpriteEngine() = default;

void TMySpriteEngine::SetDXDraw(TDXDraw* value) {
  dxDraw = value;
  Engine->Surface = value && value->Initialized ? value : nullptr;
  if (Engine->Surface) Engine->SurfaceRect = value->Surface().ClientRect();
}

void TMySpriteEngine::Draw() {
  if (dxDraw && dxDraw->Initialized && Engine->Surface) Engine->DrawAll();
}

bool TMySpriteEngine::find(const std::string& Name) const {
  for (const TSprite* s : Engine->ChildList())
    if (Name == s->ClassName()) return true;
  return false;
}

TMySpriteClass TMySpriteEngine::GetClass(const std::string& Name) const {
  for (TMySpriteClass c : SpriteClassList().Items())
    if (Name == c->Name) return c;
  return nullptr;
}

void TSpriteClassList::RegisterSpriteClass(TMySpriteClass c) {
  UnregisterSpriteClass(c);
  items.push_back(c);
}

void TSpriteClassList::UnregisterSpriteClass(TMySpriteClass c) {
  items.erase(std::remove(items.begin(), items.end(), c), items.end());
}

TSpriteClassList& SpriteClassList() {
  // Built on the first call, so it exists even when classes register during static initialisation.
  static TSpriteClassList list;
  return list;
}
