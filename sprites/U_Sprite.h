// The sprite tree and its engine. Every object of the game is a sprite: a
// node that is moved, collided and drawn once per game frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "devices/Types.h"

class TSpriteEngine;
class TPictureCollectionItem;
class TDXDraw;

class TSprite {
 public:
  // Attaches the new sprite to AParent (nil only for a root).
  explicit TSprite(TSprite* AParent);
  // Frees the children, last first, then leaves the parent and the dead list.
  virtual ~TSprite();
  TSprite(const TSprite&) = delete;
  TSprite& operator=(const TSprite&) = delete;

  // The class name that the stage script and the trace know the sprite by.
  virtual const char* ClassName() const { return "TSprite"; }

  TSpriteEngine* Engine = nullptr;
  TSprite* const Parent;
  bool Deaded = false;
  bool Collisioned = true;
  bool Moved = true;
  bool Visible = true;
  double X = 0.0, Y = 0.0;
  int Width = 0, Height = 0;

  int Count() const { return static_cast<int>(children.size()); }
  // Throws "Index of the list exceeds the range. (%d)" when there are no
  // children, std::out_of_range for any other bad index.
  TSprite* Items(int Index) const;
  // Children in creation order and in drawing order.
  const std::vector<TSprite*>& ChildList() const { return children; }
  const std::vector<TSprite*>& DrawList() const { return drawList; }

  int Z() const { return z; }
  void SetZ(int value);

  // Summed from the root down. Most sprites are children of the root: their
  // sum is worked out here, in the same order, without a call.
  double WorldX() const {
    if (!Parent) return X;
    return Parent->Parent ? Parent->WorldX() + X : Parent->X + X;
  }
  double WorldY() const {
    if (!Parent) return Y;
    return Parent->Parent ? Parent->WorldY() + Y : Parent->Y + Y;
  }
  TRect BoundsRect() const;

  void Clear();
  void Dead();
  void Move(int MoveCount);
  // Runs this sprite's collision test and returns the number of hits. With
  // CollisionTargets narrowed, it counts only the hits it looked at.
  int Collision();
  void Draw();

  // What the sprite is, as bits the game assigns to its classes, and which
  // of those bits its DoCollision acts on. A caller whose targets are
  // narrowed skips every child of the root that has no sprite with one of
  // them in its subtree: in those, DoCollision would have ignored every hit,
  // so skipping them changes nothing but the count that Collision returns.
  static constexpr unsigned AnyKind = ~0u;
  unsigned CollisionKind() const { return kind; }
  void SetCollisionKind(unsigned value);
  unsigned CollisionTargets = AnyKind;

  virtual void DoCollision(TSprite* /*Sprite*/, bool& /*Done*/) {}
  virtual void DrawSelf() {}
  virtual void DoMove(int /*MoveCount*/) {}
  virtual bool CanCollide(TSprite* /*Sprite*/) { return true; }
  virtual void ReAnimate(int /*MoveCount*/) {}

 private:
  friend class TSpriteEngine;
  void AddChild(TSprite* child);
  void RemoveChild(TSprite* child);
  void PlaceInDrawList(TSprite* child);
  void CollisionVisit(TSprite* candidate);
  void CollisionWalkTargets();

  int z = 0;
  unsigned kind = 0;
  // For a child of the root: every kind its subtree has held since it was
  // made (kinds are never taken back, so this may name a kind gone since).
  unsigned subtreeKinds = 0;
  std::uint64_t order = 0;  // place in the engine's creation order, from 1
  std::vector<TSprite*> children;  // owned
  std::vector<TSprite*> drawList;  // the same sprites by ascending Z
};

// The far edge of a rectangle; it stays at the end of the 32-bit range for a
// sprite placed at the very end of it.
inline int FarEdge(int nearEdge, int size) {
  const long long edge = static_cast<long long>(nearEdge) + size;
  return edge > 2147483647 ? 2147483647 : static_cast<int>(edge);
}

// Inline: the collision tests ask it of every candidate.
inline TRect TSprite::BoundsRect() const {
  const int left = Round(WorldX());
  const int top = Round(WorldY());
  return {left, top, FarEdge(left, Width), FarEdge(top, Height)};
}

class TImageSprite : public TSprite {
 public:
  using TSprite::TSprite;
  const char* ClassName() const override { return "TImageSprite"; }

  int AnimStart = 0;
  int AnimCount = 0;
  double AnimPos = 0.0;
  double AnimSpeed = 0.0;
  bool AnimLooped = false;
  bool PixelCheck = false;

  TPictureCollectionItem* Image() const { return image; }
  // Takes the item's pattern size as the sprite's size (0 x 0 for nil).
  void SetImage(TPictureCollectionItem* value);

  void DoMove(int MoveCount) override { ReAnimate(MoveCount); }
  void ReAnimate(int MoveCount) override;
  bool CanCollide(TSprite* Sprite) override;
  void DrawSelf() override;
  // What DrawSelf will cover when its picture has no transparent colour and
  // the sprite is drawn at all (its parents visible too, which the caller
  // knows); an empty rectangle otherwise.
  TRect OpaqueRect() const;

 private:
  int Pattern() const { return Trunc(AnimPos) + AnimStart; }
  TPictureCollectionItem* image = nullptr;
};

class TSpriteEngine : public TSprite {
 public:
  TSpriteEngine() : TSprite(nullptr) {}
  ~TSpriteEngine() override;
  const char* ClassName() const override { return "TSpriteEngine"; }

  TRect SurfaceRect{};
  TDXDraw* Surface = nullptr;  // the display drawn on, or nil
  void Dead();                 // frees the dead sprites, last killed first
  void DrawAll();
  const std::vector<TSprite*>& DeadList() const { return deadList; }

  struct TKindEntry {
    std::uint64_t order;
    TSprite* sprite;
  };

 private:
  friend class TSprite;
  std::vector<TSprite*> deadList;
  // Per kind bit, the children of the root whose subtree holds that kind,
  // by creation order.
  std::vector<TKindEntry> kindLists[32];
  std::uint64_t kindListChanges = 0;
  std::uint64_t created = 0;
  // The collision test in progress.
  TSprite* collisionSprite = nullptr;
  TRect collisionRect{};
  int collisionCount = 0;
  bool collisionDone = false;
};

// A class that the engine can name: its name and how to make one.
struct TMySpriteClassInfo {
  const char* Name;
  TImageSprite* (*Create)(TSprite* AParent);
};
using TMySpriteClass = const TMySpriteClassInfo*;

// The game's engine component: owns one tree and links it to the display.
class TMySpriteEngine {
 public:
  TMySpriteEngine();
  ~TMySpriteEngine();
  TMySpriteEngine(const TMySpriteEngine&) = delete;
  TMySpriteEngine& operator=(const TMySpriteEngine&) = delete;

  TSpriteEngine* const Engine;  // the root

  TDXDraw* DXDraw() const { return dxDraw; }
  void SetDXDraw(TDXDraw* value);

  void Move(int MoveCount) { Engine->Move(MoveCount); }
  void Dead() { Engine->Dead(); }
  void Draw();

  // True while a direct child of the root has exactly this class name.
  bool find(const std::string& Name) const;
  TMySpriteClass GetClass(const std::string& Name) const;

 private:
  std::unique_ptr<TSpriteEngine> root;
  TDXDraw* dxDraw = nullptr;
};

// The registered sprite classes.
class TSpriteClassList {
 public:
  void RegisterSpriteClass(TMySpriteClass c);
  void UnregisterSpriteClass(TMySpriteClass c);
  const std::vector<TMySpriteClass>& Items() const { return items; }

 private:
  std::vector<TMySpriteClass> items;
};
TSpriteClassList& SpriteClassList();
