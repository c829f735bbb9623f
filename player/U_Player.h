// The player's ship, its shots and the power-up items.
#pragma once

#include "devices/Input.h"
#include "sprites/U_Sprite.h"

class TMyBulletSprite;

// The collision kinds of the game's sprites. Each class's DoCollision acts
// on the kinds named in its CollisionTargets and on nothing else, so its
// collision test need not look at any other sprite.
enum TCollisionKind : unsigned {
  ckShip = 1u << 0,
  ckPlayerShot = 1u << 1,
  ckEnemy = 1u << 2,
  ckEnemyShot = 1u << 3,
  ckItem = 1u << 4,
};

// A destroyed ship, shot or enemy stops colliding and shows its explosion,
// patterns 3 to 6 of its picture.
void ShowExplosion(TImageSprite& sprite, bool looped);

// The ship, its shots, the enemies and the items start alike: colliding
// without a pixel test, moving, visible, cycling patterns 0 to 2 at
// animSpeed, above the background.
void SetUpFlyer(TImageSprite& sprite, double animSpeed);

// A collision trades life: each side takes the other's life as it was
// before the hit.
template <class Hitter, class Hit>
void TradeLife(Hitter& hitter, Hit& hit) {
  const double before = hit.Life();
  hit.DoHit(hitter.Life());
  hitter.DoHit(before);
}

// An enemy, as the ship and its shots see it. The enemies build on the
// shots, so this side knows them by this face alone: TEneSprite is the one
// class that wears it.
class TFoe {
 public:
  virtual ~TFoe() = default;
  virtual double Life() const = 0;
  virtual void DoHit(double damage) = 0;
};

class TMySprite : public TImageSprite {
 public:
  explicit TMySprite(TSprite* AParent);
  const char* ClassName() const override { return "TMySprite"; }
  void DoCollision(TSprite* Sprite, bool& Done) override;
  void DoMove(int MoveCount) override;
  void DoHit(double damage);

  TDXInput* Input() const { return FInput; }
  void SetInput(TDXInput* value) { FInput = value; }
  double Life() const { return FLife; }
  void SetLife(double value) { FLife = value; }

  TDXInput* FInput = nullptr;
  double FLife = 10.0;
  int FTime = 0;         // frames button 1 has been held since the last volley
  bool FKeyDown = false; // a volley was fired during this hold of button 1
  double FSpeed = 2.0;
  int Fmain = 0;         // the death sequence's frame counter, 0 while alive
  int FShot = 1;         // fire-power level, 1..8
  int FRepair = 1;

 private:
  TMyBulletSprite* NewBullet();
  void FireVolley();
};

// A shot: flies straight, trades life with what it hits, then bursts.
class TBulletSprite : public TImageSprite {
 public:
  explicit TBulletSprite(TSprite* AParent);
  const char* ClassName() const override { return "TBulletSprite"; }
  void DoCollision(TSprite* Sprite, bool& Done) override;
  void DoMove(int MoveCount) override;
  void DoHit(double damage);
  double Life() const { return FLife; }

  double fmx = 0.0, fmy = -4.0;
  double FLife = 1.0;
  int Fmain = 0;  // frames since it burst, 0 while it flies
};

// The player's shot: a class of its own so that enemies can tell it apart.
class TMyBulletSprite : public TBulletSprite {
 public:
  explicit TMyBulletSprite(TSprite* AParent) : TBulletSprite(AParent) { SetCollisionKind(ckPlayerShot); }
  const char* ClassName() const override { return "TMyBulletSprite"; }
};

// The power-up item: falls, and raises the ship's fire power when touched.
class TMyPower : public TImageSprite {
 public:
  explicit TMyPower(TSprite* AParent);
  const char* ClassName() const override { return "TMyPower"; }
  void DoCollision(TSprite* Sprite, bool& Done) override;
  void DoMove(int MoveCount) override;

  double fmx = 0.0, fmy = 1.0;
};
